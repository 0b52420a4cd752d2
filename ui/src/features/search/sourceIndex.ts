// The index the hidden texts are searched in: every text folded once and laid end to end,
// separated by U+0000 (which no XML text holds), with each text's start. A query is then one
// scan of one string; it never spans two texts, since no folded query holds the separator.
import { countFolded, foldCase } from "./match";

export const SEPARATOR = "\u0000";

export interface SourceIndex {
  folded: string;
  /** starts[i]: where text i begins in `folded`. */
  starts: Int32Array;
}

/** Hits per text, as parallel lists: the text's number and its count, in text order. */
export interface SourceHits {
  sources: Int32Array;
  counts: Int32Array;
}

/** The index of `joined`: the texts laid end to end with SEPARATOR between them. */
export function buildSourceIndex(joined: string): SourceIndex {
  let folded = foldCase(joined);
  // A letter that changes length (ß) sent the whole text down the slow path, which folds one
  // character at a time; the same result per text lets the others take the fast path.
  if (folded.length !== joined.length) folded = joined.split(SEPARATOR).map(foldCase).join(SEPARATOR);
  const starts: number[] = [0];
  for (let at = folded.indexOf(SEPARATOR); at !== -1; at = folded.indexOf(SEPARATOR, at + 1)) starts.push(at + 1);
  return { folded, starts: Int32Array.from(starts) };
}

/** The texts that hold `query` (case folded as the search does) and how often, in text order. */
export function searchSourceIndex(index: SourceIndex, query: string): SourceHits {
  const foldedQuery = foldCase(query);
  const sources: number[] = [];
  const counts: number[] = [];
  if (foldedQuery === "" || foldedQuery.includes(SEPARATOR)) {
    return { sources: new Int32Array(0), counts: new Int32Array(0) };
  }
  const { folded, starts } = index;
  let text = 0;
  for (let at = folded.indexOf(foldedQuery); at !== -1; at = folded.indexOf(foldedQuery, at + foldedQuery.length)) {
    // The text the hit lies in: the last start at or before it (hits come in order, so search onwards).
    if (text + 1 < starts.length && starts[text + 1] <= at) {
      let lo = text + 1;
      let hi = starts.length - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (starts[mid] <= at) lo = mid;
        else hi = mid - 1;
      }
      text = lo;
    }
    if (sources.length > 0 && sources[sources.length - 1] === text) counts[counts.length - 1]++;
    else {
      sources.push(text);
      counts.push(1);
    }
  }
  return { sources: Int32Array.from(sources), counts: Int32Array.from(counts) };
}

/** The same hits counted text by text, without an index: for a handful of texts. */
export function countEachText(texts: readonly string[], query: string): SourceHits {
  const foldedQuery = foldCase(query);
  const sources: number[] = [];
  const counts: number[] = [];
  texts.forEach((text, i) => {
    const count = countFolded(foldCase(text), foldedQuery);
    if (count > 0) {
      sources.push(i);
      counts.push(count);
    }
  });
  return { sources: Int32Array.from(sources), counts: Int32Array.from(counts) };
}
