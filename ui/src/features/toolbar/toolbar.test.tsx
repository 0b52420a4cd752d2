import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { renderWithStore, stateAfter } from "../../test/renderWithStore";
import type { EBelgeDocument, XsltData } from "../../shared/types/model";
import { SearchBar, type SearchBarProps } from "../search/SearchBar";
import { ViewToolbar } from "./ViewToolbar";
import { resetPrintJobs, type PrintSource } from "../print/printJobs";
import { PrintNotice } from "../print/PrintNotice";
import { render } from "@testing-library/react";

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

describe("SearchBar", () => {
  function bar(over: Partial<SearchBarProps> = {}) {
    const props: SearchBarProps = {
      isOpen: true, query: "", totalMatches: 0, currentIndex: 0,
      onQueryChange: vi.fn(), onNext: vi.fn(), onPrev: vi.fn(), onClose: vi.fn(), ...over,
    };
    render(<SearchBar {...props} />);
    return props;
  }
  const input = () => screen.getByPlaceholderText("Belge içinde ara…") as HTMLInputElement;

  it("is absent while closed", () => {
    bar({ isOpen: false });
    expect(screen.queryByPlaceholderText("Belge içinde ara…")).toBeNull();
  });

  it("focuses and selects its text when it opens", () => {
    bar({ query: "vergi" });
    expect(document.activeElement).toBe(input());
    expect([input().selectionStart, input().selectionEnd]).toEqual([0, 5]);
  });

  it.each([
    ["no counter for an empty query", "", 0, 0, null],
    ["0 while nothing matches", "abc", 0, 0, "0"],
    ["current / total", "abc", 7, 2, "3 / 7"],
  ])("counter: %s", (_n, query, totalMatches, currentIndex, text) => {
    bar({ query, totalMatches, currentIndex });
    const counter = document.querySelector(".search-bar-counter");
    expect(counter?.textContent ?? null).toBe(text);
  });

  it("disables previous and next without matches", () => {
    bar({ query: "x" });
    expect((screen.getByTitle("Önceki (Shift+Enter)") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTitle("Sonraki (Enter)") as HTMLButtonElement).disabled).toBe(true);
  });

  it("Enter, Shift+Enter and Escape call next, previous and close with the default suppressed", () => {
    const p = bar({ query: "x", totalMatches: 2 });
    const keys = [{ key: "Enter" }, { key: "Enter", shiftKey: true }, { key: "Escape" }];
    const prevented = keys.map((k) => !fireEvent.keyDown(input(), k));
    expect(prevented).toEqual([true, true, true]);
    expect([p.onNext, p.onPrev, p.onClose].map((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length)).toEqual([1, 1, 1]);
  });

  it("edits call onQueryChange and buttons call their callbacks", () => {
    const p = bar({ query: "x", totalMatches: 2 });
    fireEvent.change(input(), { target: { value: "xy" } });
    expect(p.onQueryChange).toHaveBeenCalledWith("xy");
    fireEvent.click(screen.getByTitle("Sonraki (Enter)"));
    fireEvent.click(screen.getByTitle("Önceki (Shift+Enter)"));
    fireEvent.click(screen.getByTitle("Kapat (Esc)"));
    expect([p.onNext, p.onPrev, p.onClose].every((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length === 1)).toBe(true);
  });
});
