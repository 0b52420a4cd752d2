export { SearchProvider, useSearch } from "./SearchProvider";
export type { SearchApi } from "./SearchProvider";
export { Highlight } from "./Highlight";
export type { HighlightProps } from "./Highlight";
export { compareSectionKeys } from "./keyOrder";
export { findMatches, foldCase, splitMatches } from "./match";
export { LINES_PER_PAGE } from "./paging";
export type { SearchSource, SearchSources } from "./sources";
