// The theme's font lists begin with families few systems have ("Geist", then names of other
// systems' fonts). WebKit looks every family of a list up again for each new size, weight and
// variant it draws, and a family the system lacks costs as much as one it has: on a system
// without them, the first drawing of a document spent most of its time on these misses. At start
// the families at the head of each list that the system lacks are dropped, once: the font shown
// is the same, found without the misses.

import textStyles from "./textStyles.json";

// The theme's custom properties that hold a font list.
export const FONT_STACKS = ["--font-sans", "--font-mono"] as const;

// The families of a CSS font list, quotes kept: `"Geist", ui-sans-serif` → ['"Geist"', "ui-sans-serif"].
export function splitFamilies(list: string): string[] {
  const families: string[] = [];
  let current = "";
  let quote: string | null = null;
  for (const c of list) {
    if (quote) {
      if (c === quote) quote = null;
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === ",") {
      if (current.trim()) families.push(current.trim());
      current = "";
      continue;
    }
    current += c;
  }
  if (current.trim()) families.push(current.trim());
  return families;
}

// The list from its first family the system has; the last family (the generic one) always stays.
export function presentTail(families: string[], present: (family: string) => boolean): string[] {
  for (let i = 0; i < families.length - 1; i++) if (present(families[i])) return families.slice(i);
  return families.slice(-1);
}

// Fonts that differ in the width of this text on any system: a family is present when text in
// "family, base" is not as wide as in "base" alone, for one of the three bases.
const BASES = ["monospace", "serif", "sans-serif"];
const SAMPLE = "mmmmmmmmmmlliiWWĞİşç0123456789";

// Drops, in the page's root style, the absent families at the head of each theme font list.
// Measures all candidates in one layout of a hidden block; where nothing can be measured (no
// layout engine, or the three bases as wide as one another) the lists are left as they are.
export function settleFontStacks(root: HTMLElement = document.documentElement): void {
  const style = getComputedStyle(root);
  const lists = FONT_STACKS.map((name) => ({ name, families: splitFamilies(style.getPropertyValue(name)) }))
    .filter((l) => l.families.length > 1);
  if (lists.length === 0 || !document.body) return;

  const block = document.createElement("div");
  block.setAttribute("aria-hidden", "true");
  block.style.cssText = "position:absolute;left:-10000px;top:0;visibility:hidden;white-space:nowrap;font-size:40px;contain:layout style";
  const spanOf = (fontFamily: string) => {
    const span = document.createElement("span");
    span.style.fontFamily = fontFamily;
    span.style.display = "inline-block";
    span.textContent = SAMPLE;
    block.appendChild(span);
    return span;
  };
  const bases = BASES.map((base) => ({ base, span: spanOf(base) }));
  const candidates = lists.flatMap((l) =>
    l.families.slice(0, -1).map((family) => ({ family, spans: BASES.map((base) => spanOf(`${family}, ${base}`)) })));
  document.body.appendChild(block);
  try {
    const width = (span: HTMLElement) => span.getBoundingClientRect().width;
    const baseWidths = bases.map((b) => width(b.span));
    if (new Set(baseWidths).size < BASES.length || baseWidths.some((w) => !(w > 0))) return;
    const found = new Map<string, boolean>();
    for (const c of candidates) found.set(c.family, c.spans.some((span, i) => width(span) !== baseWidths[i]));
    for (const { name, families } of lists) {
      const kept = presentTail(families, (family) => found.get(family) === true);
      if (kept.length < families.length) root.style.setProperty(name, kept.join(", "));
    }
  } finally {
    block.remove();
  }
}

// The text styles the interface draws in (textStyles.json): family ("sans" or "mono"), size in
// pixels and weight, then "tabular" for tabular digits and "plain" for text without the theme's
// font features (form controls). WebKit finds the font of each style the first time it draws
// one, and finding it is dear: `warmTextStyles` does it ahead, before a document comes. The
// desktop tests check that the views draw in no other style. Ordered by first use in a batch:
// tab strip and progress, a document, the list, the tab menu.
export const TEXT_STYLES: readonly string[] = textStyles;

export interface TextStyle {
  family: "sans" | "mono";
  size: number;
  weight: number;
  tabular: boolean;
  plain: boolean;
}

export function parseTextStyle(text: string): TextStyle | null {
  const [family, size, weight, ...flags] = text.trim().split(/\s+/);
  if ((family !== "sans" && family !== "mono") || !(Number(size) > 0) || !(Number(weight) > 0)) return null;
  if (flags.some((f) => f !== "tabular" && f !== "plain")) return null;
  return { family, size: Number(size), weight: Number(weight), tabular: flags.includes("tabular"), plain: flags.includes("plain") };
}

const WARM_SAMPLE = "Aa0₺ĞğİıŞşÇçÖöÜü";

// Lays out a line in each style, `perTask` styles per task with the page free in between, in a
// hidden block removed at the end. Returns a function that stops it.
export function warmTextStyles(styles: readonly string[] = TEXT_STYLES, perTask = 4): () => void {
  if (typeof document === "undefined" || !document.body) return () => {};
  const block = document.createElement("div");
  block.setAttribute("aria-hidden", "true");
  block.style.cssText = "position:absolute;left:-10000px;top:0;visibility:hidden;white-space:nowrap;pointer-events:none";
  const parsed = styles.map(parseTextStyle).filter((s): s is TextStyle => s !== null);
  let next = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    block.remove();
  };
  const step = () => {
    timer = null;
    if (!block.isConnected) document.body.appendChild(block);
    for (const end = Math.min(parsed.length, next + perTask); next < end; next++) {
      const s = parsed[next];
      const line = document.createElement("div");
      line.style.fontFamily = `var(--font-${s.family})`;
      line.style.fontSize = `${s.size}px`;
      line.style.fontWeight = String(s.weight);
      if (s.tabular) line.style.fontVariantNumeric = "tabular-nums";
      if (s.plain) line.style.fontFeatureSettings = "normal";
      line.textContent = WARM_SAMPLE;
      block.appendChild(line);
    }
    void block.offsetWidth; // the layout, and with it the fonts, now, in this small task
    if (next < parsed.length) timer = setTimeout(step, 0);
    else stop();
  };
  timer = setTimeout(step, 0);
  return stop;
}

// At start: the font lists settled, then, after the next paint and when `warm`, the text styles
// warmed. The page's style sheet may still be loading when the script runs; then this waits for
// the page's load.
export function prepareFonts({ warm = true }: { warm?: boolean } = {}): void {
  const run = () => {
    settleFontStacks();
    if (warm) requestAnimationFrame(() => setTimeout(() => warmTextStyles(), 0));
  };
  if (getComputedStyle(document.documentElement).getPropertyValue(FONT_STACKS[0]).trim()) run();
  else if (document.readyState === "complete") run();
  else window.addEventListener("load", run, { once: true });
}
