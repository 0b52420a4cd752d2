// The search bar's state machine, the same for both views: open or shut, the query, and the
// position among the matches. The view counts the matches (texts on screen in the detailed view,
// marks in the official view's frame) and hands their total to the moves.
import { useCallback, useEffect, useMemo, useReducer } from "react";

export interface SearchState {
  isOpen: boolean;
  query: string;
  /** The current match, counted modulo the total (see `currentIndexOf`). */
  position: number;
}

export type SearchMove =
  | { type: "open" }
  | { type: "close" }
  | { type: "query"; text: string }
  | { type: "restart" }
  | { type: "next"; total: number }
  | { type: "prev"; total: number };

export const CLOSED_SEARCH: SearchState = { isOpen: false, query: "", position: 0 };

export function searchStep(state: SearchState, move: SearchMove): SearchState {
  switch (move.type) {
    case "open":
      return state.isOpen ? state : { ...state, isOpen: true };
    case "close":
      // Closing forgets the query: the bar opens empty next time.
      return CLOSED_SEARCH;
    case "query":
      return { ...state, query: move.text, position: 0 };
    case "restart":
      return state.position === 0 ? state : { ...state, position: 0 };
    case "next":
      return { ...state, position: move.total > 0 ? (state.position + 1) % move.total : 0 };
    case "prev":
      return { ...state, position: move.total > 0 ? (state.position - 1 + move.total) % move.total : 0 };
  }
}

/** The index of the current match among `total`, 0 when there is none. */
export function currentIndexOf(position: number, total: number): number {
  return total > 0 ? position % total : 0;
}

export interface SearchControls extends SearchState {
  open(): void;
  close(): void;
  setQuery(text: string): void;
  /** Back to the first match, for the same query over new content. */
  restart(): void;
  next(total: number): void;
  prev(total: number): void;
}

export function useSearchState(): SearchControls {
  const [state, move] = useReducer(searchStep, CLOSED_SEARCH);
  const open = useCallback(() => move({ type: "open" }), []);
  const close = useCallback(() => move({ type: "close" }), []);
  const setQuery = useCallback((text: string) => move({ type: "query", text }), []);
  const restart = useCallback(() => move({ type: "restart" }), []);
  const next = useCallback((total: number) => move({ type: "next", total }), []);
  const prev = useCallback((total: number) => move({ type: "prev", total }), []);
  return useMemo(
    () => ({ ...state, open, close, setQuery, restart, next, prev }),
    [state, open, close, setQuery, restart, next, prev],
  );
}

/** Calls `open` on the document's "open-search" event (Ctrl/Cmd+F, or the official view's frame). */
export function useOpenSearchEvent(open: () => void) {
  useEffect(() => {
    const onOpenSearch = () => open();
    document.addEventListener("open-search", onOpenSearch);
    return () => document.removeEventListener("open-search", onOpenSearch);
  }, [open]);
}
