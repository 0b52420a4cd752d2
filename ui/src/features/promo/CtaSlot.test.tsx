import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, screen } from "@testing-library/react";
import { renderWithStore, stubPlatform } from "../../test/renderWithStore";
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
  let platform: ReturnType<typeof stubPlatform>;
  let open: ReturnType<typeof vi.fn>;
  let windowOpen: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    localStorage.clear();
    platform = stubPlatform();
    open = platform.openUrl as ReturnType<typeof vi.fn>;
    windowOpen = vi.fn(() => null);
    vi.stubGlobal("open", windowOpen);
  });
  afterEach(() => {
    expect(windowOpen).not.toHaveBeenCalled(); // the host's opener succeeded every time
    vi.unstubAllGlobals();
  });

  it("shows one row per slot and opens the maker's site from a card", () => {
    renderWithStore(<Slots />, { platform });
    expect(screen.getByTestId("header").querySelector("[data-cta-id]")!.getAttribute("data-cta-id")).toBe("telvaro-header");
    expect(screen.getByTestId("status").querySelector("[data-cta-id]")!.getAttribute("data-cta-id")).toBe("telvaro-link");
    const card = screen.getByTestId("end").querySelector("[data-cta-id]")!;
    expect(card.getAttribute("data-cta-id")).toBe("telvaro-painkiller-doc");
    fireEvent.click(card);
    expect(open).toHaveBeenCalledWith(MAKER_SITE_URL);
  });

  it("speaks of a document, not an invoice, beside another kind of document", () => {
    const { unmount } = renderWithStore(<CtaSlot location="document-end" />, { platform });
    expect(screen.getByText("Bu fatura görüntülemekten fazlasını anlatabilir")).toBeTruthy();
    unmount();
    renderWithStore(<CtaSlot location="document-end" invoice={false} />, { platform });
    expect(screen.getByText("Bu belge görüntülemekten fazlasını anlatabilir")).toBeTruthy();
    expect(document.body.textContent).not.toMatch(/fatura/i);
    expect(document.querySelector("[data-cta-id]")!.getAttribute("data-cta-id")).toBe("telvaro-painkiller-doc");
  });

  it("opens the address once from the card's own button", () => {
    renderWithStore(<CtaSlot location="document-end" />, { platform });
    fireEvent.click(screen.getByRole("button", { name: /ücretsiz deneyin/i }));
    expect(open).toHaveBeenCalledTimes(1);
  });

  it("dismisses the header card only, opening nothing", () => {
    const { unmount } = renderWithStore(<Slots />, { platform });
    const header = screen.getByTestId("header");
    fireEvent.click(header.querySelector('button[aria-label="Kapat"]')!);
    expect(open).not.toHaveBeenCalled();
    expect(header.innerHTML).toBe("");
    expect(screen.getByTestId("status").innerHTML).not.toBe("");
    expect(screen.getByTestId("end").innerHTML).not.toBe("");
    expect(Object.keys(JSON.parse(localStorage.getItem(DISMISSAL_STORAGE_KEY)!))).toEqual(["telvaro-header"]);
    unmount();
    renderWithStore(<Slots />, { platform });
    expect(screen.getByTestId("header").innerHTML).toBe("");
  });

  it("takes its dismissed set when it comes on screen: a dismissal elsewhere waits for a new showing", () => {
    const first = renderWithStore(<CtaSlot location="status-strip" />, { platform });
    const second = renderWithStore(<CtaSlot location="status-strip" />, { platform });
    fireEvent.click(first.container.querySelector('button[aria-label="Kapat"]')!);
    expect(first.container.innerHTML).toBe("");
    expect(second.container.querySelector("[data-cta-id]")).not.toBeNull();
    second.unmount();
    expect(renderWithStore(<CtaSlot location="status-strip" />, { platform }).container.innerHTML).toBe("");
  });

  it("shows every card over a corrupt stored value", () => {
    localStorage.setItem(DISMISSAL_STORAGE_KEY, "][");
    renderWithStore(<Slots />, { platform });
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
