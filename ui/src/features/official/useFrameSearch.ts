// The official view's search over the page in its frame: the search bar's state machine (shared
// with the detailed view) over the marks that the query leaves in the frame's page.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { currentIndexOf, useOpenSearchEvent, useSearchState, type ViewSearch } from "../search";
import { clearHighlights, highlightMatches, showMatch } from "./frameSearch";

const ignore = () => {};

export interface FrameSearch extends ViewSearch {
  // Runs the current query again over a page the frame has just loaded.
  searchNewPage(): void;
}

// Inactive (the view kept hidden), it answers no "open-search" and leaves no marks in the page.
export function useFrameSearch(frame: RefObject<HTMLIFrameElement | null>, active = true): FrameSearch {
  const search = useSearchState();
  const { open, setQuery, close, restart, next, prev } = search;
  const [marks, setMarks] = useState<HTMLElement[]>([]);
  const total = marks.length;
  const currentIndex = currentIndexOf(search.position, total);
  // The page's load event may come before the view draws again: it reads the query from here.
  const queryNow = useRef(search.query);
  queryNow.current = search.query;

  useOpenSearchEvent(active ? open : ignore);

  useEffect(() => showMatch(marks, currentIndex), [marks, currentIndex]);

  const run = useCallback(
    (text: string) => {
      const doc = frame.current?.contentDocument ?? null;
      if (doc) clearHighlights(doc);
      setMarks(doc ? highlightMatches(doc, text) : []);
    },
    [frame],
  );

  // Put behind the other view: the search closes and its marks go, as when the view went away.
  const wasActive = useRef(active);
  useEffect(() => {
    if (active === wasActive.current) return;
    wasActive.current = active;
    if (active) return;
    queryNow.current = "";
    close();
    run("");
  }, [active, close, run]);

  return {
    isOpen: search.isOpen,
    query: search.query,
    totalMatches: total,
    currentIndex,
    open,
    setQuery(text) {
      queryNow.current = text;
      setQuery(text);
      run(text);
    },
    nextMatch: () => next(total),
    prevMatch: () => prev(total),
    close() {
      queryNow.current = "";
      close();
      run("");
    },
    searchNewPage() {
      restart();
      run(queryNow.current);
    },
  };
}
