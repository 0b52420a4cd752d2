import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { CtaSlot } from "./CtaSlot";
import { DISMISSAL_STORAGE_KEY } from "./dismissalStore";
import { pickCtaRow } from "./ctaRows";
import { MAKER_SITE_URL } from "./site";

function Slots() {
  return (
    <>
      <div data-testid="header">
        <CtaSlot location="header-bottom" />
      </div>
      <div data-testid="status">
        <CtaSlot location="status-strip" />
      </div>
      <div data-testid="end">
        <CtaSlot location="document-end" />
      </div>
    </>
  );
}

describe("CtaSlot", () => {
  let open: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    localStorage.clear();
    open = vi.fn(() => null);
    vi.stubGlobal("open", open);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("shows one row per slot and opens the maker's site from a card", () => {
    render(<Slots />);
    expect(screen.getByTestId("header").querySelector("[data-cta-id]")!.getAttribute("data-cta-id")).toBe("telvaro-header");
    expect(screen.getByTestId("status").querySelector("[data-cta-id]")!.getAttribute("data-cta-id")).toBe("telvaro-link");
    const card = screen.getByTestId("end").querySelector("[data-cta-id]")!;
    expect(card.getAttribute("data-cta-id")).toBe("telvaro-painkiller-doc");
    fireEvent.click(card);
    expect(open).toHaveBeenCalledWith(MAKER_SITE_URL, "_blank", "noopener");
  });

  it("opens the address once from the card's own button", () => {
    render(<CtaSlot location="document-end" />);
    fireEvent.click(screen.getByRole("button", { name: /ücretsiz deneyin/i }));
    expect(open).toHaveBeenCalledTimes(1);
  });

  it("dismisses the header card only, opening nothing", () => {
    const { unmount } = render(<Slots />);
    const header = screen.getByTestId("header");
    fireEvent.click(header.querySelector('button[aria-label="Kapat"]')!);
    expect(open).not.toHaveBeenCalled();
    expect(header.innerHTML).toBe("");
    expect(screen.getByTestId("status").innerHTML).not.toBe("");
    expect(screen.getByTestId("end").innerHTML).not.toBe("");
    expect(Object.keys(JSON.parse(localStorage.getItem(DISMISSAL_STORAGE_KEY)!))).toEqual(["telvaro-header"]);
    unmount();
    render(<Slots />);
    expect(screen.getByTestId("header").innerHTML).toBe("");
  });

  it("takes its dismissed set when it comes on screen: a dismissal elsewhere waits for a new showing", () => {
    const first = render(<CtaSlot location="status-strip" />);
    const second = render(<CtaSlot location="status-strip" />);
    fireEvent.click(first.container.querySelector('button[aria-label="Kapat"]')!);
    expect(first.container.innerHTML).toBe("");
    expect(second.container.querySelector("[data-cta-id]")).not.toBeNull();
    second.unmount();
    expect(render(<CtaSlot location="status-strip" />).container.innerHTML).toBe("");
  });

  it("shows every card over a corrupt stored value", () => {
    localStorage.setItem(DISMISSAL_STORAGE_KEY, "][");
    render(<Slots />);
    for (const id of ["header", "status", "end"]) expect(screen.getByTestId(id).innerHTML).not.toBe("");
  });
});

describe("pickCtaRow", () => {
  it("takes the next matching row once the first is dismissed, or none", () => {
    const rows = [
      { id: "a", locations: ["status-strip"] },
      { id: "b", locations: ["status-strip"] },
    ].map((r) => ({ ...r, title: "", description: "", ctaText: "", ctaUrl: "", icon: "zap" as const })) as Parameters<
      typeof pickCtaRow
    >[2];
    expect(pickCtaRow("status-strip", new Set(), rows)?.id).toBe("a");
    expect(pickCtaRow("status-strip", new Set(["a"]), rows)?.id).toBe("b");
    expect(pickCtaRow("status-strip", new Set(["a", "b"]), rows)).toBeNull();
    expect(pickCtaRow("header-bottom", new Set(), rows)).toBeNull();
  });
});
