// The document list on screen: only the rows in view are drawn, header clicks sort, the keyboard
// moves through the rows and Enter opens the row's tab, totals follow the filter, export reports
// failures; and a batch reaches the screen in a few renders, not one per action.
import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Profiler } from "react";
import { renderWithStore, stateAfter, stubPlatform } from "../../test/renderWithStore";
import { AppProvider } from "../../shared/store/AppProvider";
import type { Action } from "../../shared/store/types";
import { AppLayout } from "../../app/AppLayout";
import { makeInvoice, money } from "../detailed/testDocuments";
import { createFileHandler } from "../../shared/store/fileHandler";
import { createDocumentParser } from "../../platform/documentParser";
import type { Platform } from "../../platform/platform";

function invoiceActions(id: string, number: string, payable: string, currency = "TRY"): Action[] {
  const document = makeInvoice({
    id: number, uuid: id, document_currency_code: currency,
    monetary_total: {
      line_extension_amount: money(payable, currency), tax_exclusive_amount: money(payable, currency),
      tax_inclusive_amount: money(payable, currency), allowance_total_amount: null, payable_amount: money(payable, currency),
    },
    tax_total: { tax_amount: money("1.00", currency), tax_subtotals: [] },
  });
  return [
    { type: "FILE_LOADING", payload: { id, filePath: `/a/${id}.xml`, fileName: `${id}.xml` } },
    { type: "FILE_PARSED", payload: { id, document, xsltData: null } },
  ];
}

const listOpen: Action = { type: "SET_LIST_OPEN", payload: { isListOpen: true } };
const numbersShown = () => screen.getAllByRole("row").slice(1).map((r) => r.querySelector(".col-number")?.textContent);

describe("document list", { timeout: 30_000 }, () => {
  it("draws only the rows in view out of 5,000", () => {
    // Built directly: reducing 10,000 actions one by one is the slow path this list avoids.
    const state = stateAfter(invoiceActions("d0", "F0", "0"));
    const files = { ...state.files };
    const tabOrder: string[] = [];
    for (let i = 0; i < 5000; i++) {
      const id = `d${i}`;
      files[id] = { ...state.files.d0, id, fileName: `${id}.xml`, filePath: `/a/${id}.xml` };
      tabOrder.push(id);
    }
    renderWithStore(<AppLayout />, { state: { ...state, files, tabOrder, isListOpen: true } });
    const rows = screen.getAllByRole("row");
    expect(rows.length).toBeGreaterThan(10);
    expect(rows.length).toBeLessThan(60);
    expect(document.querySelector(".doclist-count")?.textContent).toBe("5.000 belge");
    expect(screen.getByRole("grid").getAttribute("aria-rowcount")).toBe("5001");
  }, 30_000);

  it("gives the filter the focus once the list is on screen", async () => {
    renderWithStore(<AppLayout />, { state: stateAfter([...invoiceActions("a", "A", "100"), listOpen]) });
    const filter = screen.getByRole("searchbox", { name: "Belgelerde ara" });
    await waitFor(() => expect(document.activeElement).toBe(filter));
  });

  it("sorts by a header click, moves by keyboard and opens the row's tab with Enter", () => {
    const state = stateAfter([
      ...invoiceActions("a", "A", "100"), ...invoiceActions("b", "B", "9.5"), ...invoiceActions("c", "C", "20"), listOpen,
    ]);
    const r = renderWithStore(<AppLayout />, { state });
    fireEvent.click(screen.getByRole("button", { name: /^Ödenecek Tutar/ }));
    expect(numbersShown()).toEqual(["B", "C", "A"]);
    fireEvent.click(screen.getByRole("button", { name: /^Ödenecek Tutar/ }));
    expect(numbersShown()).toEqual(["A", "C", "B"]);
    const grid = screen.getByRole("grid");
    fireEvent.keyDown(grid, { key: "Home" });
    fireEvent.keyDown(grid, { key: "ArrowDown" });
    expect(screen.getByRole("row", { selected: true }).querySelector(".col-number")?.textContent).toBe("C");
    fireEvent.keyDown(grid, { key: "Enter" });
    expect(r.state().activeTabId).toBe("c");
    expect(r.state().isListOpen).toBe(false);
  });

  it("totals per currency follow the filter", () => {
    const state = stateAfter([
      ...invoiceActions("a", "A", "100.10"), ...invoiceActions("b", "B", "50", "EUR"), ...invoiceActions("c", "C", "0.90"), listOpen,
    ]);
    renderWithStore(<AppLayout />, { state });
    const total = (currency: string) => document.querySelector(`[data-currency="${currency}"]`)?.textContent ?? null;
    expect(total("TRY")).toContain("101,00 TRY");
    expect(total("EUR")).toContain("50,00 EUR");
    fireEvent.change(screen.getByRole("searchbox", { name: "Belgelerde ara" }), { target: { value: "eur" } });
    expect(total("TRY")).toBeNull();
    expect(screen.getByText("1 / 3 belge")).toBeTruthy();
  });

  it("export: the dialog's path and the rows' files go to the host; a failure is shown plainly", async () => {
    const platform = stubPlatform();
    platform.saveFileDialog = vi.fn(async () => "/out/liste.csv");
    platform.exportDocumentList = vi.fn(async () => Promise.reject("[IO_ERROR] Failed to write /out/liste.csv: No space left on device"));
    const state = stateAfter([...invoiceActions("a", "A", "1"), ...invoiceActions("b", "B", "2"), listOpen]);
    renderWithStore(<AppLayout />, { state, platform });
    fireEvent.change(screen.getByRole("searchbox", { name: "Belgelerde ara" }), { target: { value: "b.xml" } });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: /CSV/ })));
    expect(platform.exportDocumentList).toHaveBeenCalledWith(["/a/b.xml"], "csv", "/out/liste.csv");
    expect(screen.getByRole("alert").textContent).toContain("Dosya yazılamadı: [IO_ERROR] Failed to write /out/liste.csv");
  });
});

describe("a batch on screen", { timeout: 30_000 }, () => {
  it("200 documents reach the store in a few renders, not one per action", async () => {
    const platform: Platform = {
      ...stubPlatform(),
      validateXml: async () => ({ is_valid: true, document_type: "Invoice", error: null }),
      parseEBelge: async (p) => makeInvoice({ id: p, uuid: p }),
      extractXslt: async () => null,
    };
    const handler = createFileHandler(platform, createDocumentParser(platform));
    let renders = 0;
    let open: (paths: string[]) => Promise<void> = async () => {};
    platform.listenOpenFiles = (cb) => ((open = async (p) => cb(p)), () => {});
    render(
      <Profiler id="app" onRender={() => void renders++}>
        <AppProvider fileHandler={handler} platform={platform}>
          <AppLayout />
        </AppProvider>
      </Profiler>,
    );
    const before = renders;
    const paths = Array.from({ length: 200 }, (_, i) => `/b/${i}.xml`);
    await act(async () => {
      await open(paths);
      await new Promise((r) => setTimeout(r, 200));
    });
    expect(screen.getByRole("button", { name: /Belgeler/ }).textContent).toContain("200");
    expect(renders - before).toBeLessThan(20); // 600 actions
  });
});
