// The dismissal store: which promotional elements the user closed, and when.
// One local-storage entry holds a JSON object of id → epoch milliseconds. Nothing here
// throws: storage that is missing, blocked, full or holding junk counts as an empty store.

export const DISMISSAL_STORAGE_KEY = "telvaro-cta-dismissed";

const DAY_MS = 24 * 60 * 60 * 1000;
/** A dismissal keeps its element away for this many days of 24 hours. */
export const DISMISSAL_DAYS = 30;

export type DismissalRecord = Record<string, number>;

/** The part of the Web Storage interface the store needs. */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface DismissalStore {
  readAll(): DismissalRecord;
  isDismissed(id: string): boolean;
  /** The ids whose dismissal holds now. */
  dismissedIds(): Set<string>;
  dismiss(id: string): void;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The stored object as it is; anything but a JSON object gives an empty one. */
function parseStored(raw: string | null): Record<string, unknown> {
  if (raw === null) return {};
  try {
    const parsed: unknown = JSON.parse(raw);
    return isPlainObject(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

/** Parses a stored value into id → time; members that are not finite numbers name no time. */
export function parseDismissals(raw: string | null): DismissalRecord {
  const record: DismissalRecord = {};
  for (const [id, time] of Object.entries(parseStored(raw))) {
    if (typeof time === "number" && Number.isFinite(time)) record[id] = time;
  }
  return record;
}

/** Whether a dismissal made at `dismissedAt` still holds at `now` (exactly 30 days: no longer). */
export function isWithinDismissal(dismissedAt: number | undefined, now: number): boolean {
  if (dismissedAt === undefined || dismissedAt === 0) return false;
  return (now - dismissedAt) / DAY_MS < DISMISSAL_DAYS;
}

function browserStorage(): KeyValueStorage | null {
  try {
    return typeof window !== "undefined" ? window.localStorage : null;
  } catch {
    // Access to localStorage itself throws where storage is blocked.
    return null;
  }
}

export function createDismissalStore(
  getStorage: () => KeyValueStorage | null = browserStorage,
  now: () => number = Date.now,
): DismissalStore {
  const readRaw = (): string | null => {
    try {
      return getStorage()?.getItem(DISMISSAL_STORAGE_KEY) ?? null;
    } catch {
      return null;
    }
  };

  return {
    readAll: () => parseDismissals(readRaw()),
    isDismissed: (id) => isWithinDismissal(parseDismissals(readRaw())[id], now()),
    dismissedIds: () => {
      const at = now();
      const record = parseDismissals(readRaw());
      return new Set(Object.keys(record).filter((id) => isWithinDismissal(record[id], at)));
    },
    dismiss: (id) => {
      // Other members are written back as they were: entries are never removed.
      const record = parseStored(readRaw());
      record[id] = now();
      try {
        getStorage()?.setItem(DISMISSAL_STORAGE_KEY, JSON.stringify(record));
      } catch {
        // Storage full or blocked: the element still goes for as long as it is on screen.
      }
    },
  };
}

/** The store over the web view's local storage and the real clock. */
export const dismissalStore: DismissalStore = createDismissalStore();
