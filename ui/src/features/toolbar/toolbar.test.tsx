import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { renderWithStore, stateAfter } from "../../test/renderWithStore";
import type { EBelgeDocument, XsltData } from "../../shared/types/model";
import { ViewToolbar } from "./ViewToolbar";
import { resetPrintJobs, type PrintSource } from "../print/printJobs";
import { PrintNotice } from "../print/PrintNotice";

const doc = { document_type: "Invoice", id: "X", uuid: "u" } as EBelgeDocument;
const NO_PRINT: PrintSource = { kind: "page", html: null };
const sheet: XsltData = { raw_xml: "<x/>", xslt_content: "<s/>" };

function parsedTab(xsltData: XsltData | null, viewMode: "xslt" | "structured") {
  const s = stateAfter([
    { type: "FILE_LOADING", payload: { id: "A", filePath: "/a.xml", fileName: "a.xml" } },
    { type: "FILE_PARSED", payload: { id: "A", document: doc, xsltData } },
  ]);
  return { ...s, viewMode };
}

describe("ViewToolbar", () => {
  it("on a tab without stylesheet shows Resmi selected but disabled, and Detaylı switches", () => {
    const r = renderWithStore(<ViewToolbar onSearch={() => {}} print={NO_PRINT} />, { state: parsedTab(null, "xslt") });
    const resmi = screen.getByRole("button", { name: "Resmi" });
    expect(resmi.getAttribute("aria-pressed")).toBe("true");
    expect(resmi.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(resmi);
    expect(r.state().viewMode).toBe("xslt");
    fireEvent.click(screen.getByRole("button", { name: "Detaylı" }));
    expect(r.state().viewMode).toBe("structured");
  });

  it("on a tab with stylesheet switches back to Resmi", () => {
    const r = renderWithStore(<ViewToolbar onSearch={() => {}} print={NO_PRINT} />, { state: parsedTab(sheet, "structured") });
    fireEvent.click(screen.getByRole("button", { name: "Resmi" }));
    expect(r.state().viewMode).toBe("xslt");
  });

  it("the search button calls onSearch", () => {
    const onSearch = vi.fn();
    renderWithStore(<ViewToolbar onSearch={onSearch} print={NO_PRINT} />, { state: parsedTab(sheet, "xslt") });
    fireEvent.click(screen.getByTitle("Ara (Ctrl+F)"));
    expect(onSearch).toHaveBeenCalledTimes(1);
  });
});

describe("ViewToolbar print and PDF", () => {
  afterEach(() => resetPrintJobs());
  const printButton = () => screen.getByTitle("Yazdır (Ctrl+P)") as HTMLButtonElement;
  const pdfButton = () => screen.getByTitle("PDF olarak kaydet (Ctrl+Shift+S)") as HTMLButtonElement;

  it("are disabled while the official page is not there, and while no document is shown", () => {
    renderWithStore(<ViewToolbar onSearch={() => {}} print={NO_PRINT} />, { state: parsedTab(sheet, "xslt") });
    expect([printButton().disabled, pdfButton().disabled]).toEqual([true, true]);
    const loading = stateAfter([{ type: "FILE_LOADING", payload: { id: "A", filePath: "/a.xml", fileName: "a.xml" } }]);
    renderWithStore(<ViewToolbar onSearch={() => {}} print={{ kind: "page", html: "<p/>" }} />, { state: loading });
    expect(screen.getAllByTitle("Yazdır (Ctrl+P)").map((b) => (b as HTMLButtonElement).disabled)).toEqual([true, true]);
  });

  it("shows the job as busy, refuses a second press and the shortcut, then says where the PDF went", async () => {
    let answer!: (value: null) => void;
    const r = renderWithStore(
      <>
        <ViewToolbar onSearch={() => {}} print={{ kind: "page", html: "<p>FATURA</p>" }} />
        <PrintNotice />
      </>,
      { state: parsedTab(sheet, "xslt") },
    );
    r.platform.saveFileDialog = vi.fn(async () => "/home/u/Belgeler/X.pdf");
    r.platform.printPage = vi.fn(() => new Promise<null>((resolve) => (answer = resolve)));
    fireEvent.click(pdfButton());
    await waitFor(() => expect(r.platform.printPage).toHaveBeenCalledTimes(1));
    expect(r.platform.saveFileDialog).toHaveBeenCalledWith(expect.objectContaining({ defaultName: "X.pdf" }));
    expect(pdfButton().getAttribute("aria-busy")).toBe("true");
    expect(pdfButton().textContent).toBe("Kaydediliyor…");
    expect([printButton().disabled, pdfButton().disabled]).toEqual([true, true]);
    fireEvent.click(pdfButton());
    document.dispatchEvent(new Event("print-request"));
    document.dispatchEvent(new Event("save-pdf-request"));
    expect(r.platform.printPage).toHaveBeenCalledTimes(1);
    await act(async () => answer(null));
    expect(screen.getByRole("status").textContent).toContain("PDF kaydedildi: X.pdf");
    expect(pdfButton().disabled).toBe(false);
  });

  it("prints on the shortcut's event, and a failure stays on screen with the host's text", async () => {
    const r = renderWithStore(
      <>
        <ViewToolbar onSearch={() => {}} print={{ kind: "page", html: "<p>FATURA</p>" }} />
        <PrintNotice />
      </>,
      { state: parsedTab(sheet, "xslt") },
    );
    r.platform.printPage = vi.fn(() => Promise.reject("Printing failed: no printer"));
    await act(async () => void document.dispatchEvent(new Event("print-request")));
    expect(r.platform.printPage).toHaveBeenCalledWith({ action: "dialog", html: "<p>FATURA</p>", title: "X" });
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("Belge yazdırılamadı.");
    expect(alert.textContent).toContain("Printing failed: no printer");
    fireEvent.click(within(alert).getByRole("button", { name: "Kapat" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
