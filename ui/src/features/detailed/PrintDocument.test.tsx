// The detailed view on paper: every line and note, no toolbar, search or slots; and the window's
// print, which lays that sheet out beside the view only while the host prints.
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderWithStore, stateAfter } from "../../test/renderWithStore";
import { resetPrintJobs } from "../print/printJobs";
import { DetailedView, PrintDocument } from "./DetailedView";
import { makeInvoice, manyLines } from "./testDocuments";

vi.setConfig({ testTimeout: 30_000 });
afterEach(() => resetPrintJobs());

const lineNumbers = (root: ParentNode) => [...root.querySelectorAll("tbody td.dv-lines__no")].map((td) => td.textContent);
const notes = ["Bir", "İki", "Üç", "Dört"];

describe("PrintDocument", () => {
  it("lays out every line and note, under the table's one header, without pager, toolbar or search", () => {
    render(<PrintDocument document={makeInvoice({ lines: manyLines(120), notes })} />);
    const sheet = screen.getByTestId("print-document");
    expect(lineNumbers(sheet)).toEqual(Array.from({ length: 120 }, (_, n) => String(n + 1)));
    expect(sheet.querySelectorAll("thead")).toHaveLength(1);
    expect(within(screen.getByTestId("notes-card")).getAllByRole("listitem").map((li) => li.textContent)).toEqual(notes);
    expect(screen.queryByTestId("lines-pager")).toBeNull();
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.getByTestId("totals-card").textContent).toContain("240,00");
  });
});

describe("printing the detailed view", () => {
  it("hands the host the window with the print sheet in it (all lines, no slots), and takes it away after", async () => {
    const document = makeInvoice({ lines: manyLines(75) });
    const state = {
      ...stateAfter([
        { type: "FILE_LOADING", payload: { id: "A", filePath: "/a.xml", fileName: "a.xml" } },
        { type: "FILE_PARSED", payload: { id: "A", document, xsltData: null } },
      ]),
      viewMode: "structured" as const,
    };
    const slots = { end: () => <p>Promosyon</p>, side: () => <p>Öneri paneli</p> };
    const r = renderWithStore(<DetailedView entry={state.files.A} slots={slots} />, { state });
    let sheetWhilePrinting: Element | null = null;
    r.platform.printPage = vi.fn(async () => {
      sheetWhilePrinting = window.document.body.querySelector(":scope > .print-sheet");
      return { printed: true };
    });
    expect(lineNumbers(screen.getByTestId("detailed-view"))).toHaveLength(50);
    expect(window.document.querySelector(".print-sheet")).toBeNull();

    fireEvent.click(screen.getByTitle("Yazdır (Ctrl+P)"));
    await waitFor(() => expect(r.platform.printPage).toHaveBeenCalledTimes(1));
    expect(r.platform.printPage).toHaveBeenCalledWith({ action: "dialog", title: "ABC2024000000001" });
    expect(sheetWhilePrinting).not.toBeNull();
    expect(lineNumbers(sheetWhilePrinting!)).toHaveLength(75);
    expect(sheetWhilePrinting!.textContent).not.toMatch(/Promosyon|Öneri paneli/);
    await act(async () => {});
    expect(window.document.querySelector(".print-sheet")).toBeNull();
    // The view on screen keeps its page of 50 and its slots.
    expect(lineNumbers(screen.getByTestId("detailed-view"))).toHaveLength(50);
    expect(screen.getByText("Promosyon")).toBeTruthy();
  });
});
