import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { InsightPanel, INSIGHT_PANEL_ID } from "./InsightPanel";
import { DISMISSAL_STORAGE_KEY } from "./dismissalStore";
import { sampleDespatch, sampleInvoice, party } from "./testDocuments";

describe("InsightPanel", () => {
  let open: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    localStorage.clear();
    open = vi.fn(() => null);
    vi.stubGlobal("open", open);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("rotates 1/3 → 2/3 → 3/3 → 1/3 through the action button without opening anything", () => {
    render(<InsightPanel document={sampleInvoice()} />);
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
    render(<InsightPanel document={sampleInvoice({ customer: party(""), issue_date: "", tax_total: null })} />);
    expect(screen.queryByTestId("insight-count")).toBeNull();
    expect(screen.queryByRole("button", { name: "Panoya gönder" })).toBeNull();
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["", "Ücretsiz deneyin"]);
  });

  it('reads "Bu fatura" and "Önizleme" for a despatch advice too', () => {
    render(<InsightPanel document={sampleDespatch()} />);
    expect(screen.getByText("Bu fatura")).toBeTruthy();
    expect(screen.getByText("Önizleme")).toBeTruthy();
    expect(screen.getByTestId("insight-text").textContent).toContain("Ege Lojistik A.Ş.");
  });

  it("keeps the counter when the document changes", () => {
    const { rerender } = render(<InsightPanel document={sampleInvoice()} />);
    fireEvent.click(screen.getByRole("button", { name: "Müşteri panosunu aç" }));
    rerender(<InsightPanel document={sampleInvoice({ id: "OTHER" })} />);
    expect(screen.getByTestId("insight-count").textContent).toBe("2/3");
  });

  it("opens the web site from the card but not from the close button, which dismisses it", () => {
    const { container, unmount } = render(<InsightPanel document={sampleInvoice()} />);
    fireEvent.click(screen.getByTestId("insight-text"));
    expect(open).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Kapat" }));
    expect(open).toHaveBeenCalledTimes(1);
    expect(container.innerHTML).toBe("");
    expect(Object.keys(JSON.parse(localStorage.getItem(DISMISSAL_STORAGE_KEY)!))).toEqual([INSIGHT_PANEL_ID]);
    unmount();
    const again = render(<InsightPanel document={sampleInvoice()} />);
    expect(again.container.innerHTML).toBe("");
  });
});
