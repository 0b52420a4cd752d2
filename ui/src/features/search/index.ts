// Searching a document: the one search bar both views show, the state behind it, and the highlights.
export { SearchProvider, useSearch } from "./SearchProvider";
export type { SearchApi } from "./SearchProvider";
export { Highlight } from "./Highlight";
export type { HighlightProps } from "./Highlight";
export { compareSectionKeys } from "./keyOrder";
export { findMatches, foldCase, splitMatches } from "./match";
export { LINES_PER_PAGE } from "./paging";
export { currentIndexOf, useOpenSearchEvent, useSearchState } from "./searchState";
export type { SearchControls } from "./searchState";
export type { SearchSource, SearchSources, SearchSourceTable } from "./sources";
export { SearchBar, type SearchBarProps } from "./SearchBar";
export type { ViewSearch } from "./viewSearch";
