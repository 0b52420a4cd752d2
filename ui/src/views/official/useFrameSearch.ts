// The official view's search state over the page in its frame: the bar's values and moves.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { clearHighlights, highlightMatches, nextIndex, previousIndex, showMatch } from "./frameSearch";

export interface FrameSearch {
  isOpen: boolean;
  query: string;
  totalMatches: number;
  currentIndex: number;
  open(): void;
  onQueryChange(text: string): void;
  onNext(): void;
  onPrev(): void;
  onClose(): void;
  // Runs the current query again over a page the frame has just loaded.
  searchNewPage(): void;
}

export function useFrameSearch(frame: RefObject<HTMLIFrameElement | null>): FrameSearch {
  const [isOpen, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [totalMatches, setTotal] = useState(0);
  const [currentIndex, setCurrent] = useState(0);
  // The marks live in the frame's page; the refs let the moves read them without re-rendering.
  const marks = useRef<HTMLElement[]>([]);
  const current = useRef(0);
  const queryNow = useRef("");

  const goTo = useCallback((k: number) => {
    if (marks.current.length === 0) return;
    showMatch(marks.current, k);
    current.current = k;
    setCurrent(k);
  }, []);

  const run = useCallback(
    (text: string) => {
      const doc = frame.current?.contentDocument ?? null;
      if (doc) clearHighlights(doc);
      marks.current = doc ? highlightMatches(doc, text) : [];
      current.current = 0;
      setTotal(marks.current.length);
      setCurrent(0);
      goTo(0);
    },
    [frame, goTo],
  );

  const open = useCallback(() => setOpen(true), []);

  useEffect(() => {
    document.addEventListener("open-search", open);
    return () => document.removeEventListener("open-search", open);
  }, [open]);

  return {
    isOpen,
    query,
    totalMatches,
    currentIndex,
    open,
    onQueryChange(text) {
      queryNow.current = text;
      setQuery(text);
      run(text);
    },
    onNext: () => goTo(nextIndex(current.current, marks.current.length)),
    onPrev: () => goTo(previousIndex(current.current, marks.current.length)),
    onClose() {
      setOpen(false);
      queryNow.current = "";
      setQuery("");
      run("");
    },
    searchNewPage: () => run(queryNow.current),
  };
}
