import { describe, expect, it, vi } from "vitest";
import { fireEvent, screen } from "@testing-library/react";
import { renderWithStore, stateAfter } from "../../test/renderWithStore";
import type { EBelgeDocument, XsltData } from "../../types/model";
import { SearchBar, type SearchBarProps } from "./SearchBar";
import { ViewToolbar } from "./ViewToolbar";
import { render } from "@testing-library/react";

const doc = { document_type: "Invoice", id: "X", uuid: "u" } as EBelgeDocument;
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
    const r = renderWithStore(<ViewToolbar onSearch={() => {}} />, { state: parsedTab(null, "xslt") });
    const resmi = screen.getByRole("button", { name: "Resmi" });
    expect(resmi.getAttribute("aria-pressed")).toBe("true");
    expect(resmi.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(resmi);
    expect(r.state().viewMode).toBe("xslt");
    fireEvent.click(screen.getByRole("button", { name: "Detaylı" }));
    expect(r.state().viewMode).toBe("structured");
  });

  it("on a tab with stylesheet switches back to Resmi", () => {
    const r = renderWithStore(<ViewToolbar onSearch={() => {}} />, { state: parsedTab(sheet, "structured") });
    fireEvent.click(screen.getByRole("button", { name: "Resmi" }));
    expect(r.state().viewMode).toBe("xslt");
  });

  it("the search button calls onSearch", () => {
    const onSearch = vi.fn();
    renderWithStore(<ViewToolbar onSearch={onSearch} />, { state: parsedTab(sheet, "xslt") });
    fireEvent.click(screen.getByTitle("Ara (Ctrl+F)"));
    expect(onSearch).toHaveBeenCalledTimes(1);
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
