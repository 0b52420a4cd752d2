// "Firmam": the user's own VKN/TCKNs, kept in the view's local storage (the per-user store, in the
// user's data folder). Storage that is missing, blocked or holding junk counts as no numbers.
import { useSyncExternalStore } from "react";
import { parseOwnNumbers } from "./accounting";

export const OWN_NUMBERS_KEY = "telvaro-own-tax-numbers";

const listeners = new Set<() => void>();
let cached: { raw: string | null; numbers: string[] } = { raw: null, numbers: [] };

function storage(): Storage | null {
  try {
    return typeof window !== "undefined" ? window.localStorage : null;
  } catch {
    return null;
  }
}

export function readOwnNumbers(): string[] {
  let raw: string | null = null;
  try {
    raw = storage()?.getItem(OWN_NUMBERS_KEY) ?? null;
  } catch {
    raw = null;
  }
  if (raw === cached.raw) return cached.numbers;
  let numbers: string[] = [];
  try {
    const parsed: unknown = raw === null ? [] : JSON.parse(raw);
    if (Array.isArray(parsed)) numbers = parseOwnNumbers(parsed.filter((n) => typeof n === "string").join(","));
  } catch {
    numbers = [];
  }
  cached = { raw, numbers };
  return numbers;
}

// False when the store could not keep them (they still hold until the window closes).
export function writeOwnNumbers(numbers: readonly string[]): boolean {
  let kept = true;
  const raw = JSON.stringify([...numbers]);
  try {
    const s = storage();
    if (!s) kept = false;
    else s.setItem(OWN_NUMBERS_KEY, raw);
  } catch {
    kept = false;
  }
  if (!kept) cached = { raw: cached.raw, numbers: [...numbers] };
  for (const listener of listeners) listener();
  return kept;
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function useOwnNumbers(): string[] {
  return useSyncExternalStore(subscribe, readOwnNumbers, readOwnNumbers);
}
