import { afterEach, describe, expect, it, vi } from "vitest";
import { TEXT_STYLES, parseTextStyle, presentTail, settleFontStacks, splitFamilies, warmTextStyles } from "./fonts";

describe("font lists", () => {
  it.each([
    ['"Geist", ui-sans-serif, system-ui, sans-serif', ['"Geist"', "ui-sans-serif", "system-ui", "sans-serif"]],
    ["  'A, B' ,monospace ", ["'A, B'", "monospace"]],
    ["serif", ["serif"]],
    ["", []],
  ])("splits %j into its families", (list, families) => {
    expect(splitFamilies(list)).toEqual(families);
  });

  it.each([
    [["Geist", "Roboto", "sans-serif"], ["Roboto"], ["Roboto", "sans-serif"]],
    [["Geist", "Roboto", "sans-serif"], ["Geist", "Roboto"], ["Geist", "Roboto", "sans-serif"]],
    [["Geist", "Roboto", "sans-serif"], [], ["sans-serif"]],
    [["monospace"], [], ["monospace"]],
  ])("keeps %j from its first family present (%j)", (families, present, kept) => {
    expect(presentTail(families, (f) => present.includes(f))).toEqual(kept);
  });
});

describe("settleFontStacks", () => {
  const root = document.documentElement;
  afterEach(() => {
    vi.restoreAllMocks();
    root.removeAttribute("style");
  });

  // A system with the fonts of `have` (and the three bases): text is as wide as the first font
  // of its list that the system has.
  function fakeSystem(have: string[]) {
    const widths: Record<string, number> = { monospace: 300, serif: 200, "sans-serif": 250 };
    have.forEach((family, i) => (widths[family] = 400 + i));
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const first = splitFamilies(this.style.fontFamily).find((f) => f in widths);
      return { width: first ? widths[first] : 0 } as DOMRect;
    });
  }

  it("drops the families the system lacks at the head of each list, and nothing else", () => {
    root.style.setProperty("--font-sans", '"Geist", ui-sans-serif, Roboto, sans-serif');
    root.style.setProperty("--font-mono", '"Geist Mono", Menlo, monospace');
    fakeSystem(["Roboto"]);
    settleFontStacks(root);
    expect(root.style.getPropertyValue("--font-sans")).toBe("Roboto, sans-serif");
    expect(root.style.getPropertyValue("--font-mono")).toBe("monospace");
    expect(document.body.children).toHaveLength(0); // the measuring block is gone
  });

  it("leaves a list whose first family is present as it is", () => {
    root.style.setProperty("--font-sans", '"Geist", Roboto, sans-serif');
    fakeSystem(['"Geist"']);
    settleFontStacks(root);
    expect(root.style.getPropertyValue("--font-sans")).toBe('"Geist", Roboto, sans-serif');
  });

  it("leaves the lists alone where nothing can be measured", () => {
    root.style.setProperty("--font-sans", '"Geist", Roboto, sans-serif');
    settleFontStacks(root); // jsdom lays nothing out: every width is 0
    expect(root.style.getPropertyValue("--font-sans")).toBe('"Geist", Roboto, sans-serif');
  });
});

describe("text styles", () => {
  it("lists only well-formed styles, each once", () => {
    expect(TEXT_STYLES.filter((s) => parseTextStyle(s) === null)).toEqual([]);
    expect(new Set(TEXT_STYLES).size).toBe(TEXT_STYLES.length);
  });

  it.each([
    ["mono 11.5 600 tabular", { family: "mono", size: 11.5, weight: 600, tabular: true, plain: false }],
    ["sans 12 500 plain", { family: "sans", size: 12, weight: 500, tabular: false, plain: true }],
    ["serif 12 400", null],
    ["sans 0 400", null],
    ["sans 12 bold", null],
    ["sans 12 400 italic", null],
  ])("reads %j", (text, style) => {
    expect(parseTextStyle(text)).toEqual(style);
  });

  it("lays out a line in each style, a few per task, in a hidden block that goes at the end", () => {
    vi.useFakeTimers();
    try {
      const styles = ["sans 12 400", "mono 11 500 tabular", "sans 12.5 600 plain"];
      warmTextStyles(styles, 2);
      vi.advanceTimersToNextTimer();
      const block = document.body.lastElementChild as HTMLElement;
      expect(block.style.visibility).toBe("hidden");
      expect(block.children).toHaveLength(2); // the first task
      vi.runAllTimers();
      expect(block.isConnected).toBe(false);
      const lines = [...block.children].map((n) => {
        const { fontFamily, fontSize, fontWeight, fontVariantNumeric, fontFeatureSettings } = (n as HTMLElement).style;
        return [fontFamily, fontSize, fontWeight, fontVariantNumeric, fontFeatureSettings].join("|");
      });
      expect(lines).toEqual([
        "var(--font-sans)|12px|400||",
        "var(--font-mono)|11px|500|tabular-nums|",
        "var(--font-sans)|12.5px|600||normal",
      ]);
    } finally {
      vi.useRealTimers();
    }
  });
});
