import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DISMISSAL_STORAGE_KEY, createDismissalStore } from "./dismissalStore";

const HOUR = 60 * 60 * 1000;
const DAY = 24 * HOUR;
const START = Date.UTC(2024, 2, 1, 9, 0, 0);

describe("dismissal store", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    vi.setSystemTime(START);
  });
  afterEach(() => vi.useRealTimers());

  it("stores the id with the time of dismissal as a JSON object", () => {
    const store = createDismissalStore();
    store.dismiss("telvaro-header");
    expect(JSON.parse(localStorage.getItem(DISMISSAL_STORAGE_KEY)!)).toEqual({ "telvaro-header": START });
    expect(store.isDismissed("telvaro-header")).toBe(true);
    expect(store.isDismissed("telvaro-link")).toBe(false);
  });

  it("still hides after 29 days 23 hours and shows again at exactly 30 days", () => {
    const store = createDismissalStore();
    store.dismiss("telvaro-header");
    vi.setSystemTime(START + 29 * DAY + 23 * HOUR);
    expect(store.isDismissed("telvaro-header")).toBe(true);
    expect(store.dismissedIds()).toEqual(new Set(["telvaro-header"]));
    vi.setSystemTime(START + 30 * DAY);
    expect(store.isDismissed("telvaro-header")).toBe(false);
    expect(store.dismissedIds()).toEqual(new Set());
  });

  it("treats a zero time as not dismissed and keeps other members when dismissing", () => {
    localStorage.setItem(DISMISSAL_STORAGE_KEY, JSON.stringify({ "telvaro-header": 0, other: "x" }));
    const store = createDismissalStore();
    expect(store.isDismissed("telvaro-header")).toBe(false);
    store.dismiss("telvaro-link");
    expect(JSON.parse(localStorage.getItem(DISMISSAL_STORAGE_KEY)!)).toEqual({
      "telvaro-header": 0,
      other: "x",
      "telvaro-link": START,
    });
  });

  it.each(["{not json", "[1,2]", "null", "42", '"telvaro-header"'])(
    "counts the corrupt value %j as empty and replaces it on the next dismissal",
    (raw) => {
      localStorage.setItem(DISMISSAL_STORAGE_KEY, raw);
      const store = createDismissalStore();
      expect(store.readAll()).toEqual({});
      expect(store.isDismissed("telvaro-header")).toBe(false);
      store.dismiss("telvaro-header");
      expect(JSON.parse(localStorage.getItem(DISMISSAL_STORAGE_KEY)!)).toEqual({ "telvaro-header": START });
    },
  );

  it("never throws when storage itself fails", () => {
    const broken = {
      getItem: () => {
        throw new Error("SecurityError");
      },
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    };
    const store = createDismissalStore(() => broken);
    expect(store.readAll()).toEqual({});
    expect(() => store.dismiss("telvaro-header")).not.toThrow();
    expect(store.isDismissed("telvaro-header")).toBe(false);
  });
});
