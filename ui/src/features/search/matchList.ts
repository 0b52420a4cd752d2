// The ordered match list, kept as entries with running totals instead of one item per match, so
// that a query with hundreds of thousands of matches still costs one pass over the entries.
import { compareSectionKeys } from "./keyOrder";
import type { MatchEntry } from "./sources";

export interface MatchList {
  entries: MatchEntry[];
  /** ends[i]: number of matches up to and including entries[i]. */
  ends: number[];
  total: number;
}

export const EMPTY_MATCH_LIST: MatchList = { entries: [], ends: [], total: 0 };

/** Merges two lists that are each in key order. */
export function mergeEntries(a: readonly MatchEntry[], b: readonly MatchEntry[]): MatchEntry[] {
  if (a.length === 0) return b.slice();
  if (b.length === 0) return a.slice();
  const out: MatchEntry[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    out.push(compareSectionKeys(a[i].sectionKey, b[j].sectionKey) <= 0 ? a[i++] : b[j++]);
  }
  while (i < a.length) out.push(a[i++]);
  while (j < b.length) out.push(b[j++]);
  return out;
}

export function buildMatchList(entries: MatchEntry[]): MatchList {
  const ends: number[] = new Array(entries.length);
  let total = 0;
  for (let i = 0; i < entries.length; i++) {
    total += entries[i].count;
    ends[i] = total;
  }
  return { entries, ends, total };
}

/** The match at `index` (0 ≤ index < total): its id ("key:i") and line index. */
export function matchAt(list: MatchList, index: number): { id: string; lineIndex: number | null } | null {
  if (index < 0 || index >= list.total) return null;
  let lo = 0;
  let hi = list.ends.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list.ends[mid] > index) hi = mid;
    else lo = mid + 1;
  }
  const entry = list.entries[lo];
  const within = index - (list.ends[lo] - entry.count);
  return { id: `${entry.sectionKey}:${within}`, lineIndex: entry.lineIndex };
}
