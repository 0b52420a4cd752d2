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

/** The texts themselves, or a maker called on the first search (a large document pays nothing before). */
export type SearchSources = readonly SearchSource[] | (() => readonly SearchSource[]);

interface Prepared {
  list: readonly SearchSource[];
  folded: string[];
}

// Texts and their folded forms, kept per sources value (per document) and made on the first search only.
const prepared = new WeakMap<object, Prepared>();

function prepare(sources: SearchSources): Prepared {
  let ready = prepared.get(sources);
  if (ready === undefined) {
    const list = typeof sources === "function" ? sources() : sources;
    ready = { list, folded: list.map((s) => foldCase(s.text)) };
    prepared.set(sources, ready);
  }
  return ready;
}

/** The entries of the sources that hold the query, in the sources' order. */
export function countSources(sources: SearchSources, query: string): MatchEntry[] {
  if (query === "") return [];
  const { list, folded } = prepare(sources);
  const foldedQuery = foldCase(query);
  const entries: MatchEntry[] = [];
  for (let i = 0; i < list.length; i++) {
    const count = countFolded(folded[i], foldedQuery);
    if (count > 0) {
      const s = list[i];
      entries.push({ sectionKey: s.sectionKey, count, lineIndex: s.lineIndex });
    }
  }
  return entries;
}
