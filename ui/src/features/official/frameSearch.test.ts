import { describe, expect, it } from "vitest";
import {
  HIGHLIGHT_RULES,
  HIGHLIGHT_STYLE_ID,
  clearHighlights,
  ensureHighlightStyles,
  highlightMatches,
  showMatch,
} from "./frameSearch";

function page(body: string): Document {
  return new DOMParser().parseFromString(`<html><head></head><body>${body}</body></html>`, "text/html");
}

describe("frame search", () => {
  it("adds the highlight styles once", () => {
    const doc = page("x");
    ensureHighlightStyles(doc);
    ensureHighlightStyles(doc);
    const styles = doc.querySelectorAll(`#${HIGHLIGHT_STYLE_ID}`);
    expect(styles).toHaveLength(1);
    expect(styles[0].parentElement).toBe(doc.head);
    expect(styles[0].textContent).toBe(HIGHLIGHT_RULES);
  });

  it("lists the last matching text node first, each node left to right", () => {
    const doc = page("<p>ab a</p><p>none</p><p><b>a</b> x a</p>");
    const marks = highlightMatches(doc, "a");
    // Text nodes with matches, in document order: "ab a", "a" (in <b>), " x a".
    expect(marks.map((m) => [m.parentElement!.tagName, m.previousSibling?.textContent ?? ""])).toEqual([
      ["P", " x "], // last node
      ["B", ""], // middle node
      ["P", ""], // first node, first match
      ["P", "b "], // first node, second match
    ]);
    expect(marks.every((m) => m.tagName === "MARK" && m.className === "search-highlight")).toBe(true);
  });

  it("finds nothing across elements, in scripts or styles, or for an empty query", () => {
    const doc = page("<p>fat<b>ura</b></p><script>var fatura = 1;</script><style>.fatura{}</style>");
    expect(highlightMatches(doc, "fatura")).toEqual([]);
    expect(highlightMatches(doc, "")).toEqual([]);
    expect(doc.querySelectorAll("mark")).toHaveLength(0);
  });

  it("clearing restores the text and merges the split nodes", () => {
    const doc = page("<p id='p'>Fatura no: fatura-1</p><div>fatura</div>");
    const before = doc.body.innerHTML;
    const marks = highlightMatches(doc, "FATURA");
    expect(marks).toHaveLength(3);
    showMatch(marks, 0);
    clearHighlights(doc);
    expect(doc.body.innerHTML).toBe(before);
    expect(doc.getElementById("p")!.childNodes).toHaveLength(1);
    expect(doc.querySelectorAll("mark")).toHaveLength(0);
  });

  it("marks exactly one match as current", () => {
    const doc = page("<p>x x x</p>");
    const marks = highlightMatches(doc, "x");
    showMatch(marks, 2);
    expect(marks.map((m) => m.className)).toEqual([
      "search-highlight",
      "search-highlight",
      "search-highlight search-highlight-current",
    ]);
  });
});
