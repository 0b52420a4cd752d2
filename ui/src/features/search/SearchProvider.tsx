// Find-in-page state of one detailed view: the search bar's state machine (shared with the
// official view) and the registry of texts that hold matches. Texts on screen register themselves through the highlight piece;
// texts that may be hidden (lines of other pages, collapsed notes) come in as `sources` and are
// counted per query without being drawn.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { compareSectionKeys } from "./keyOrder";
import { EMPTY_MATCH_LIST, buildMatchList, matchAt, mergeEntries } from "./matchList";
import { LINES_PER_PAGE } from "./paging";
import { currentIndexOf, useSearchState } from "./searchState";
import { createSourceMatcher } from "./sourceSearch";
import type { MatchEntry, SearchSources } from "./sources";
import type { ViewSearch } from "./viewSearch";

export interface SearchApi extends ViewSearch {
  currentMatchId: string | null;
  targetPage: number | null;
  registerMatches(sectionKey: string, count: number, lineIndex?: number | null): void;
  unregisterMatches(sectionKey: string): void;
}

/** What the highlight piece needs; kept apart so that counter changes do not redraw every text. */
export interface HighlightApi {
  query: string;
  currentMatchId: string | null;
  registerMatches(sectionKey: string, count: number, lineIndex?: number | null): void;
  unregisterMatches(sectionKey: string): void;
}

const SearchContext = createContext<SearchApi | null>(null);
const HighlightContext = createContext<HighlightApi | null>(null);

type Registry = ReadonlyMap<string, MatchEntry>;
const EMPTY_REGISTRY: Registry = new Map();
const NO_SOURCES: SearchSources = [];
const NO_ENTRIES: readonly MatchEntry[] = [];

// The hidden texts' entries for the query: counted at once for a few texts; for many, the index is
// built in the search worker when the bar opens, and each answer comes back when ready (an answer
// to an older query is dropped).
function useSourceEntries(sources: SearchSources, query: string, isOpen: boolean, indexEarly: boolean): readonly MatchEntry[] {
  const matcher = useMemo(() => createSourceMatcher(sources), [sources]);
  useEffect(() => () => matcher.dispose(), [matcher]);
  useEffect(() => {
    if (isOpen) matcher.prepare();
  }, [matcher, isOpen]);
  useEffect(() => {
    if (!indexEarly) return;
    // After the document's first frames: the texts leave for the worker while the user reads.
    const soon = window.setTimeout(() => matcher.prepare(), 500);
    return () => window.clearTimeout(soon);
  }, [matcher, indexEarly]);
  const found = useMemo(() => matcher.find(query), [matcher, query]);
  const [answer, setAnswer] = useState<{ found: Promise<readonly MatchEntry[]>; entries: readonly MatchEntry[] } | null>(null);
  useEffect(() => {
    if (!(found instanceof Promise)) return;
    let live = true;
    void found.then((entries) => {
      if (live) setAnswer({ found, entries });
    });
    return () => {
      live = false;
    };
  }, [found]);
  if (!(found instanceof Promise)) return found;
  return answer?.found === found ? answer.entries : NO_ENTRIES;
}

export function SearchProvider({
  children,
  sources = NO_SOURCES,
  indexEarly = false,
}: {
  children: ReactNode;
  /** Index the sources soon after the first paint instead of when the bar opens (a long document). */
  indexEarly?: boolean;
  /**
   * Texts counted without being drawn, in key order: a list, or a function that makes it on the
   * first search; the same value for as long as the document stays.
   */
  sources?: SearchSources;
}) {
  const search = useSearchState();
  const { query, isOpen } = search;
  const [registry, setRegistry] = useState<Registry>(EMPTY_REGISTRY);

  const registerMatches = useCallback((sectionKey: string, count: number, lineIndex: number | null = null) => {
    setRegistry((prev) => {
      const old = prev.get(sectionKey);
      if (count <= 0) {
        if (!old) return prev;
        const next = new Map(prev);
        next.delete(sectionKey);
        return next;
      }
      if (old && old.count === count && old.lineIndex === lineIndex) return prev;
      const next = new Map(prev);
      next.set(sectionKey, { sectionKey, count, lineIndex });
      return next;
    });
  }, []);

  const unregisterMatches = useCallback((sectionKey: string) => {
    setRegistry((prev) => {
      if (!prev.has(sectionKey)) return prev;
      const next = new Map(prev);
      next.delete(sectionKey);
      return next;
    });
  }, []);

  const sourceEntries = useSourceEntries(sources, query, isOpen, indexEarly);

  const registered = useMemo(
    () => [...registry.values()].sort((a, b) => compareSectionKeys(a.sectionKey, b.sectionKey)),
    [registry],
  );

  const matches = useMemo(() => {
    if (registered.length === 0 && sourceEntries.length === 0) return EMPTY_MATCH_LIST;
    return buildMatchList(mergeEntries(registered, sourceEntries));
  }, [registered, sourceEntries]);

  const totalMatches = matches.total;
  const currentIndex = currentIndexOf(search.position, totalMatches);
  const current = useMemo(() => matchAt(matches, currentIndex), [matches, currentIndex]);
  const currentMatchId = current?.id ?? null;
  const targetPage = current && current.lineIndex != null ? Math.floor(current.lineIndex / LINES_PER_PAGE) : null;

  const { setQuery, open, close: closeBar, next, prev } = search;
  const close = useCallback(() => {
    closeBar();
    setRegistry(EMPTY_REGISTRY);
  }, [closeBar]);
  const nextMatch = useCallback(() => next(totalMatches), [next, totalMatches]);
  const prevMatch = useCallback(() => prev(totalMatches), [prev, totalMatches]);

  const highlightApi = useMemo<HighlightApi>(
    () => ({ query, currentMatchId, registerMatches, unregisterMatches }),
    [query, currentMatchId, registerMatches, unregisterMatches],
  );

  const api = useMemo<SearchApi>(
    () => ({
      query, isOpen, currentMatchId, totalMatches, currentIndex, targetPage,
      setQuery, open, close, nextMatch, prevMatch, registerMatches, unregisterMatches,
    }),
    [query, isOpen, currentMatchId, totalMatches, currentIndex, targetPage,
      setQuery, open, close, nextMatch, prevMatch, registerMatches, unregisterMatches],
  );

  return (
    <SearchContext.Provider value={api}>
      <HighlightContext.Provider value={highlightApi}>{children}</HighlightContext.Provider>
    </SearchContext.Provider>
  );
}

export function useSearch(): SearchApi {
  const api = useContext(SearchContext);
  if (!api) throw new Error("useSearch must be used within a SearchProvider");
  return api;
}

export function useHighlight(): HighlightApi {
  const api = useContext(HighlightContext);
  if (!api) throw new Error("useHighlight must be used within a SearchProvider");
  return api;
}
