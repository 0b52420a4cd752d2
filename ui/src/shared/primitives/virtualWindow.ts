// Windowing for long lists: only the items that intersect the viewport (plus a margin) are drawn.
import { useCallback, useEffect, useState, type RefObject } from "react";

export interface Range {
  start: number; // first index drawn
  end: number; // one past the last index drawn
}

// Items of one size: the range that covers [scroll, scroll + viewport) with `overscan` extra items.
export function fixedRange(count: number, size: number, scroll: number, viewport: number, overscan = 4): Range {
  if (count === 0 || size <= 0) return { start: 0, end: 0 };
  const first = Math.floor(Math.max(0, scroll) / size);
  const last = Math.ceil((Math.max(0, scroll) + viewport) / size);
  return { start: Math.max(0, first - overscan), end: Math.min(count, last + overscan) };
}

// The index of the item holding position `x`, given each item's start offset (ascending).
function itemAt(offsets: number[], x: number): number {
  let lo = 0;
  let hi = offsets.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid] <= x) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Items of varying sizes, given their start offsets: the range that covers the viewport.
export function offsetRange(offsets: number[], scroll: number, viewport: number, overscan = 2): Range {
  if (offsets.length === 0) return { start: 0, end: 0 };
  const first = itemAt(offsets, Math.max(0, scroll));
  const last = itemAt(offsets, Math.max(0, scroll) + viewport);
  return { start: Math.max(0, first - overscan), end: Math.min(offsets.length, last + 1 + overscan) };
}

// Start offsets and the total of a list of sizes.
export function layout(sizes: number[]): { offsets: number[]; total: number } {
  const offsets = new Array<number>(sizes.length);
  let at = 0;
  for (let i = 0; i < sizes.length; i++) {
    offsets[i] = at;
    at += sizes[i];
  }
  return { offsets, total: at };
}

// The scroll position and the size of a scrolling element along one axis, kept current. Before
// the element has been laid out (or where there is no layout, as in tests) the window's size stands in.
export function useScrollViewport(ref: RefObject<HTMLElement | null>, axis: "x" | "y") {
  const fallback = () => (axis === "x" ? window.innerWidth : window.innerHeight) || 1000;
  const [view, setView] = useState({ scroll: 0, size: fallback() });
  const measure = useCallback(() => {
    const el = ref.current;
    if (!el) return;
    const scroll = axis === "x" ? el.scrollLeft : el.scrollTop;
    const size = (axis === "x" ? el.clientWidth : el.clientHeight) || fallback();
    setView((v) => (v.scroll === scroll && v.size === size ? v : { scroll, size }));
  }, [ref, axis]);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    measure();
    el.addEventListener("scroll", measure, { passive: true });
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(el);
    window.addEventListener("resize", measure);
    return () => {
      el.removeEventListener("scroll", measure);
      observer?.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, [ref, measure]);
  return { ...view, measure };
}

// The width or height of an element, from a resize observer: reading it never forces a layout.
export function useElementSize(ref: RefObject<HTMLElement | null>, axis: "x" | "y"): number {
  const fallback = () => (axis === "x" ? window.innerWidth : window.innerHeight) || 1000;
  const [size, setSize] = useState(fallback);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver((records) => {
      const box = records[records.length - 1].contentRect;
      const next = axis === "x" ? box.width : box.height;
      if (next > 0) setSize(next);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref, axis]);
  return size;
}
