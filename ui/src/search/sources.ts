// Texts that are counted without being drawn: the lines of every page and every note. The view
// hands them over once per document, in key order; each query counts them by a plain function,
// so no component exists for a text that is not on screen.
import { countFolded, foldCase } from "./match";

export interface SearchSource {
  sectionKey: string;
  text: string;
  lineIndex: number | null;
}

export interface MatchEntry {
  sectionKey: string;
  count: number;
  lineIndex: number | null;
}

// Folded texts are kept per source list (per document) and made on the first search only.
const foldedCache = new WeakMap<readonly SearchSource[], string[]>();

function foldedTexts(sources: readonly SearchSource[]): string[] {
  let folded = foldedCache.get(sources);
  if (folded === undefined) {
    folded = sources.map((s) => foldCase(s.text));
    foldedCache.set(sources, folded);
  }
  return folded;
}

/** The entries of the sources that hold the query, in the sources' order. */
export function countSources(sources: readonly SearchSource[], query: string): MatchEntry[] {
  if (query === "" || sources.length === 0) return [];
  const folded = foldedTexts(sources);
  const foldedQuery = foldCase(query);
  const entries: MatchEntry[] = [];
  for (let i = 0; i < sources.length; i++) {
    const count = countFolded(folded[i], foldedQuery);
    if (count > 0) {
      const s = sources[i];
      entries.push({ sectionKey: s.sectionKey, count, lineIndex: s.lineIndex });
    }
  }
  return entries;
}
