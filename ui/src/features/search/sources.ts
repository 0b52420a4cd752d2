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

/**
 * Many texts held compactly: their texts in key order, and the source of one of them made only
 * when it holds a match (a large document keeps no object per text).
 */
export interface SearchSourceTable {
  texts: readonly string[];
  at(index: number): SearchSource;
}

/**
 * The texts themselves, or a maker called on the first search (a large document pays nothing
 * before), giving a list or a table.
 */
export type SearchSources = readonly SearchSource[] | (() => readonly SearchSource[] | SearchSourceTable);
