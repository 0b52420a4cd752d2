// Texts that are counted without being drawn: the lines of every page and every note. The view
// hands them over once per document, in key order; each query counts them in an index
// (sourceSearch.ts), so no component exists for a text that is not on screen.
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
