import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, screen } from "@testing-library/react";
import { renderWithStore, stubPlatform } from "../../test/renderWithStore";
import { InsightPanel, INSIGHT_PANEL_ID } from "./InsightPanel";
import { DISMISSAL_STORAGE_KEY } from "./dismissalStore";
import { sampleDespatch, sampleInvoice, party } from "./testDocuments";
import type { EBelgeDocument } from "../../shared/types/model";
import { makeApplicationResponse, makeCreditNote, makeReceiptAdvice, makeSmm } from "../detailed/testDocuments";

describe("InsightPanel", () => {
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

  it("rotates 1/3 → 2/3 → 3/3 → 1/3 through the action button without opening anything", () => {
    renderWithStore(<InsightPanel document={sampleInvoice()} />, { platform });
    const count = () => screen.getByTestId("insight-count").textContent;
    const text = () => screen.getByTestId("insight-text").textContent;
    expect(count()).toBe("1/3");
    expect(text()).toContain("Boğaziçi Market Ltd.");
    fireEvent.click(screen.getByRole("button", { name: "Müşteri panosunu aç" }));
    expect(count()).toBe("2/3");
    expect(text()).toContain("%18");
    fireEvent.click(screen.getByRole("button", { name: "KDV panosu" }));
    expect(count()).toBe("3/3");
    fireEvent.click(screen.getByRole("button", { name: "Benzer faturalar" }));
    expect(count()).toBe("1/3");
    expect(open).not.toHaveBeenCalled();
  });

  it("shows the general insight alone without action button or marks", () => {
    renderWithStore(<InsightPanel document={sampleInvoice({ customer: party(""), issue_date: "", tax_total: null })} />, { platform });
    expect(screen.queryByTestId("insight-count")).toBeNull();
    expect(screen.queryByRole("button", { name: "Panoya gönder" })).toBeNull();
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["", "Ücretsiz deneyin"]);
  });

  it("names the document as what it is: a despatch advice is no invoice", () => {
    renderWithStore(<InsightPanel document={sampleDespatch()} />, { platform });
    expect(screen.getByText("Bu irsaliye")).toBeTruthy();
    expect(screen.queryByText("Bu fatura")).toBeNull();
    expect(screen.getByText("Önizleme")).toBeTruthy();
    expect(screen.getByText(/Bu öneri yalnızca bu irsaliyeden çıkarıldı/)).toBeTruthy();
    expect(screen.getByTestId("insight-text").textContent).toContain("Ege Lojistik A.Ş.");
  });

  it.each<[string, EBelgeDocument, string]>([
    ["an invoice", sampleInvoice(), "Bu fatura"],
    ["an e-SMM", makeSmm(), "Bu makbuz"],
    ["an e-MM", makeCreditNote(), "Bu makbuz"],
    ["a receipt advice", makeReceiptAdvice(), "Bu yanıt"],
    ["an application response", makeApplicationResponse(), "Bu yanıt"],
  ])("calls %s %j", (_, document, chip) => {
    renderWithStore(<InsightPanel document={document} />, { platform });
    expect(screen.getByText(chip)).toBeTruthy();
  });

  it("keeps the counter when the document changes", () => {
    function Switcher() {
      const [doc, setDoc] = useState(sampleInvoice);
      return (
        <>
          <button onClick={() => setDoc(sampleInvoice({ id: "OTHER", lines: [] }))}>switch</button>
          <InsightPanel document={doc} />
        </>
      );
    }
    renderWithStore(<Switcher />, { platform });
    fireEvent.click(screen.getByRole("button", { name: "Müşteri panosunu aç" }));
    fireEvent.click(screen.getByRole("button", { name: "switch" }));
    expect(screen.getByTestId("insight-count").textContent).toBe("2/3");
  });

  it("opens the web site from the card but not from the close button, which dismisses it", () => {
    const { container, unmount } = renderWithStore(<InsightPanel document={sampleInvoice()} />, { platform });
    fireEvent.click(screen.getByTestId("insight-text"));
    expect(open).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Kapat" }));
    expect(open).toHaveBeenCalledTimes(1);
    expect(container.innerHTML).toBe("");
    expect(Object.keys(JSON.parse(localStorage.getItem(DISMISSAL_STORAGE_KEY)!))).toEqual([INSIGHT_PANEL_ID]);
    unmount();
    const again = renderWithStore(<InsightPanel document={sampleInvoice()} />, { platform });
    expect(again.container.innerHTML).toBe("");
  });
});
