import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen } from "@testing-library/react";
import { renderWithStore } from "../../test/renderWithStore";
import { ShowcaseCarousel } from "./ShowcaseCarousel";
import { SHOWCASE_SLIDES } from "./showcase/slides";
import { typedLength } from "./showcase/AssistantSlide";

const shownSlide = (container: HTMLElement) => container.querySelector("[data-slide]")!.getAttribute("data-slide");

describe("ShowcaseCarousel", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("moves on after each slide's own duration plus the fade, wrapping to the first", () => {
    const { container } = renderWithStore(<ShowcaseCarousel />);
    expect(shownSlide(container)).toBe("dashboard");
    act(() => vi.advanceTimersByTime(16_000 - 1));
    expect(container.querySelector(".is-fading")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(container.querySelector(".is-fading")).not.toBeNull();
    act(() => vi.advanceTimersByTime(300));
    expect(shownSlide(container)).toBe("notifications");
    expect(container.querySelector(".is-fading")).toBeNull();
    act(() => vi.advanceTimersByTime(10_000 + 300));
    expect(shownSlide(container)).toBe("ai");
    act(() => vi.advanceTimersByTime(12_000 + 300));
    expect(shownSlide(container)).toBe("dashboard");
  });

  it("labels each dot with its slide's title; a dot restarts its slide's time", () => {
    const { container } = renderWithStore(<ShowcaseCarousel />);
    const dots = SHOWCASE_SLIDES.map((s) => screen.getByRole("button", { name: s.title }));
    expect(dots).toHaveLength(3);
    act(() => vi.advanceTimersByTime(9_000));
    fireEvent.click(dots[2]);
    act(() => vi.advanceTimersByTime(300));
    expect(shownSlide(container)).toBe("ai");
    act(() => vi.advanceTimersByTime(11_999));
    expect(shownSlide(container)).toBe("ai");
    act(() => vi.advanceTimersByTime(1 + 300));
    expect(shownSlide(container)).toBe("dashboard");
  });

  it("leaves no timer behind when it leaves the screen", () => {
    const { unmount } = renderWithStore(<ShowcaseCarousel />);
    act(() => vi.advanceTimersByTime(16_100)); // mid-fade: both kinds of timer pending
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("ShowcaseCarousel under reduced motion", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal("matchMedia", (query: string) => ({
      matches: query === "(prefers-reduced-motion: reduce)",
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it("shows the mock-ups at rest: figures counted, map filled, question typed", () => {
    const { container } = renderWithStore(<ShowcaseCarousel />);
    expect(container.querySelector(".mock-dash__figure-value")!.textContent).toBe("₺2.486.750");
    expect(container.querySelectorAll(".tr-map__cell.is-filled")).toHaveLength(81);
    fireEvent.click(screen.getByRole("button", { name: SHOWCASE_SLIDES[2].title }));
    act(() => vi.advanceTimersByTime(300));
    expect(container.querySelector(".mock-chat__question")!.textContent).toBe("Geçen ay en kârlı 5 müşterim kimdi?");
  });
});

describe("typed question", () => {
  it("types in 28 steps between 8 % and 25 % of the cycle", () => {
    expect(typedLength(0.079, 28)).toBe(0);
    expect(typedLength(0.08 + 0.17 / 28, 28)).toBe(1);
    expect(typedLength(0.25, 28)).toBe(28);
    expect(typedLength(0.9, 28)).toBe(28);
  });
});
