// The search bar both views show, driven through the one search interface they share.
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { SearchBar } from "./SearchBar";
import type { ViewSearch } from "./viewSearch";

describe("SearchBar", () => {
  function bar(over: Partial<ViewSearch> = {}) {
    const search: ViewSearch = {
      isOpen: true, query: "", totalMatches: 0, currentIndex: 0,
      open: vi.fn(), close: vi.fn(), setQuery: vi.fn(), nextMatch: vi.fn(), prevMatch: vi.fn(), ...over,
    };
    render(<SearchBar search={search} />);
    return search;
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
    expect([p.nextMatch, p.prevMatch, p.close].map((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length)).toEqual([1, 1, 1]);
  });

  it("edits set the query and buttons make their moves", () => {
    const p = bar({ query: "x", totalMatches: 2 });
    fireEvent.change(input(), { target: { value: "xy" } });
    expect(p.setQuery).toHaveBeenCalledWith("xy");
    fireEvent.click(screen.getByTitle("Sonraki (Enter)"));
    fireEvent.click(screen.getByTitle("Önceki (Shift+Enter)"));
    fireEvent.click(screen.getByTitle("Kapat (Esc)"));
    expect([p.nextMatch, p.prevMatch, p.close].every((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length === 1)).toBe(true);
  });
});
