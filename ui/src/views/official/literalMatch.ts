// Literal, case-insensitive matching of a search text inside one text. No character has a
// special meaning. Two characters match when they are equal, or when their upper-case
// forms (where that form is a single character) are equal and both are ASCII or both are
// not: "ş" matches "Ş", while the dotless "ı" matches neither "I" nor "i".

function fold(ch: string): string {
  const upper = ch.toUpperCase();
  return [...upper].length === 1 ? upper : ch;
}

function isAscii(ch: string): boolean {
  return ch.codePointAt(0)! < 0x80;
}

export function charsMatch(a: string, b: string): boolean {
  return a === b || (isAscii(a) === isAscii(b) && fold(a) === fold(b));
}

export interface Span {
  start: number; // UTF-16 offsets into the text, end exclusive
  end: number;
}

// Every non-overlapping match of `query` in `text`, from left to right.
export function findLiteral(text: string, query: string): Span[] {
  const needle = [...query];
  if (needle.length === 0) return [];
  const spans: Span[] = [];
  let at = 0;
  while (at < text.length) {
    const end = matchAt(text, at, needle);
    if (end >= 0) {
      spans.push({ start: at, end });
      at = end;
    } else {
      at += text.codePointAt(at)! > 0xffff ? 2 : 1;
    }
  }
  return spans;
}

// The end of a match of `needle` starting at `start`, or -1.
function matchAt(text: string, start: number, needle: string[]): number {
  let pos = start;
  for (const ch of needle) {
    if (pos >= text.length) return -1;
    const cp = text.codePointAt(pos)!;
    const actual = String.fromCodePoint(cp);
    if (!charsMatch(actual, ch)) return -1;
    pos += actual.length;
  }
  return pos;
}
