import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { ShowcaseCarousel } from "./ShowcaseCarousel";
import { SHOWCASE_SLIDES } from "./showcase/slides";
import { typedLength } from "./showcase/AssistantSlide";

const shownSlide = (container: HTMLElement) => container.querySelector("[data-slide]")!.getAttribute("data-slide");

describe("ShowcaseCarousel", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("moves on after each slide's own duration plus the fade, wrapping to the first", () => {
    const { container } = render(<ShowcaseCarousel />);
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
    const { container } = render(<ShowcaseCarousel />);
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
    const { unmount } = render(<ShowcaseCarousel />);
    act(() => vi.advanceTimersByTime(16_100)); // mid-fade: both kinds of timer pending
    unmount();
    expect(vi.getTimerCount()).toBe(0);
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
