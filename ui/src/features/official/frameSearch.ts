// Search over the official view's page inside its frame: highlight marks, their order and
// the current match. Plain DOM functions over the frame's document.
import { findMatches } from "../search";

export const HIGHLIGHT_STYLE_ID = "search-highlight-styles";
export const HIGHLIGHT_RULES =
  ".search-highlight { background-color: #fde68a; border-radius: 2px; padding: 0 1px; }\n" +
  ".search-highlight-current { background-color: #f97316; color: white; border-radius: 2px; padding: 0 1px; }";

const MARK_CLASS = "search-highlight";
const CURRENT_CLASS = "search-highlight-current";
// Text that is never shown: a stylesheet's scripts and styles inside the body.
const HIDDEN_TEXT_PARENTS = "script, style";

export function ensureHighlightStyles(doc: Document): void {
  if (doc.getElementById(HIGHLIGHT_STYLE_ID)) return;
  const style = doc.createElement("style");
  style.id = HIGHLIGHT_STYLE_ID;
  style.textContent = HIGHLIGHT_RULES;
  (doc.head ?? doc.documentElement)?.appendChild(style);
}

// Replaces every highlight mark by its text and merges the text nodes it split.
export function clearHighlights(doc: Document): void {
  const parents = new Set<Node>();
  for (const mark of doc.querySelectorAll(`mark.${MARK_CLASS}, mark.${CURRENT_CLASS}`)) {
    const parent = mark.parentNode;
    if (!parent) continue;
    parent.replaceChild(doc.createTextNode(mark.textContent ?? ""), mark);
    parents.add(parent);
  }
  for (const parent of parents) parent.normalize();
}

// Highlights every match of `query` under the body and returns the marks: the matches of
// the last matching text node first, each node's own matches left to right. The caller
// clears earlier highlights first.
export function highlightMatches(doc: Document, query: string): HTMLElement[] {
  const body = doc.body;
  if (!body || query === "") return [];

  const found: { node: Text; starts: number[] }[] = [];
  const walker = doc.createTreeWalker(body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node as Text;
    if (text.parentElement?.closest(HIDDEN_TEXT_PARENTS)) continue;
    const starts = findMatches(text.data, query);
    if (starts.length > 0) found.push({ node: text, starts });
  }

  const marks: HTMLElement[] = [];
  for (let i = found.length - 1; i >= 0; i--) {
    const { node, starts } = found[i];
    const pieces = doc.createDocumentFragment();
    let at = 0;
    for (const start of starts) {
      if (start > at) pieces.appendChild(doc.createTextNode(node.data.slice(at, start)));
      const mark = doc.createElement("mark");
      mark.className = MARK_CLASS;
      at = start + query.length;
      mark.textContent = node.data.slice(start, at);
      pieces.appendChild(mark);
      marks.push(mark);
    }
    if (at < node.data.length) pieces.appendChild(doc.createTextNode(node.data.slice(at)));
    node.parentNode?.replaceChild(pieces, node);
  }
  return marks;
}

// Makes mark `index` the current one and scrolls it to the middle of the frame.
export function showMatch(marks: HTMLElement[], index: number): void {
  if (marks.length === 0) return;
  for (const mark of marks) mark.className = MARK_CLASS;
  const current = marks[index];
  current.classList.add(CURRENT_CLASS);
  current.scrollIntoView?.({ block: "center", behavior: "smooth" });
}
