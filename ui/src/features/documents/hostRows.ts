// The host's figures of the listed documents (document_list_rows, without signature checks: the
// window has its own verdicts), asked for while the list is open, a few dozen files per call,
// and kept per file entry: entries never change in place.
import { useEffect, useState } from "react";
import type { Platform } from "../../platform/platform";
import type { FileEntry } from "../../shared/store/types";
import type { HostListRow } from "./accounting";

const known = new WeakMap<FileEntry, HostListRow | null>(); // null: asked for, or failed
const arrived = new Set<() => void>();
const CHUNK = 40;

export function hostRowOf(entry: FileEntry): HostListRow | null {
  return known.get(entry) ?? null;
}

async function fetchRows(platform: Platform, wanted: FileEntry[]) {
  for (let i = 0; i < wanted.length; i += CHUNK) {
    const chunk = wanted.slice(i, i + CHUNK);
    try {
      const rows = (await platform.documentListRows!(chunk.map((e) => e.filePath))) as unknown as HostListRow[];
      chunk.forEach((e, k) => known.set(e, rows[k]?.status === "parsed" ? rows[k] : null));
    } catch {
      // The columns stay empty for these files; the list itself is whole.
    }
    for (const listener of arrived) listener();
  }
}

// The entries' host rows as they arrive; the number returned changes whenever more came.
export function useHostRows(platform: Platform, entries: readonly FileEntry[]): number {
  const [version, setVersion] = useState(0);
  useEffect(() => {
    const listener = () => setVersion((v) => v + 1);
    arrived.add(listener);
    return () => void arrived.delete(listener);
  }, []);
  useEffect(() => {
    if (!platform.documentListRows) return;
    const wanted = entries.filter((e) => e.status === "parsed" && !known.has(e));
    if (wanted.length === 0) return;
    for (const e of wanted) known.set(e, null);
    void fetchRows(platform, wanted);
  }, [platform, entries]);
  return version;
}
