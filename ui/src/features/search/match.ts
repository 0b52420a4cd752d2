// Case-insensitive literal matching, the one rule of both views' search. Each character is mapped
// to its upper-case form, independently of any locale, where that form is a single character and
// stays on the same side of ASCII. So ş matches Ş and i matches I, while the Turkish dotless ı and
// the long ſ (whose upper-case forms are the ASCII I and S) and the dotted İ match only themselves.
// No character has a special meaning, and the folded text keeps every offset of the original.

// The only characters whose single upper-case form is ASCII while they are not.
const KEPT = /[ıſ]/;

function foldSlow(text: string): string {
  let out = "";
  for (const ch of text) {
    if (KEPT.test(ch)) {
      out += ch;
      continue;
    }
    const upper = ch.toUpperCase();
    // Mappings that change the length (ß → SS) would move every later offset: keep those as written.
    out += upper.length === ch.length ? upper : ch;
  }
  return out;
}

const KEPT_ALL = /[ıſ]/g;

/** Upper-case form of `text` with the same length, offset for offset. */
export function foldCase(text: string): string {
  const upper = text.toUpperCase();
  // Upper-casing never shortens text, so an unchanged length means no letter expanded.
  if (upper.length !== text.length) return foldSlow(text);
  if (!KEPT.test(text)) return upper;
  // Offsets line up: put the kept letters (one code unit each) back where upper-casing changed them.
  let out = "";
  let from = 0;
  for (const kept of text.matchAll(KEPT_ALL)) {
    const at = kept.index ?? 0;
    out += upper.slice(from, at) + kept[0];
    from = at + 1;
  }
  return out + upper.slice(from);
}

/** Start offsets of the non-overlapping occurrences of a folded query in a folded text. */
export function findFolded(foldedText: string, foldedQuery: string): number[] {
  const starts: number[] = [];
  if (foldedQuery === "" || foldedText === "") return starts;
  let at = foldedText.indexOf(foldedQuery);
  while (at !== -1) {
    starts.push(at);
    at = foldedText.indexOf(foldedQuery, at + foldedQuery.length);
  }
  return starts;
}

export function countFolded(foldedText: string, foldedQuery: string): number {
  if (foldedQuery === "" || foldedText === "") return 0;
  let count = 0;
  let at = foldedText.indexOf(foldedQuery);
  while (at !== -1) {
    count++;
    at = foldedText.indexOf(foldedQuery, at + foldedQuery.length);
  }
  return count;
}

/** Start offsets of the occurrences of `query` in `text`, ignoring case; each is `query.length` long. */
export function findMatches(text: string, query: string): number[] {
  if (query === "" || text === "") return [];
  return findFolded(foldCase(text), foldCase(query));
}

export interface TextPiece {
  text: string;
  /** Occurrence number within the text, for marked pieces. */
  match?: number;
}

/** Cuts `text` into plain runs and marked occurrences of `query`. */
export function splitMatches(text: string, query: string): TextPiece[] {
  const starts = findMatches(text, query);
  if (starts.length === 0) return [{ text }];
  const pieces: TextPiece[] = [];
  let from = 0;
  starts.forEach((start, i) => {
    if (start > from) pieces.push({ text: text.slice(from, start) });
    pieces.push({ text: text.slice(start, start + query.length), match: i });
    from = start + query.length;
  });
  if (from < text.length) pieces.push({ text: text.slice(from) });
  return pieces;
}
