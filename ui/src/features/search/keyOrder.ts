// Order of section keys: runs of decimal digits compare by numeric value, other runs by character
// codes, so "3-line-2-name" comes before "3-line-10-id" and "0-header-…" before "1-supplier-…".

const RUNS = /\d+|\D+/g;
const runCache = new Map<string, string[]>();
const RUN_CACHE_LIMIT = 200_000;

function runsOf(key: string): string[] {
  let runs = runCache.get(key);
  if (runs === undefined) {
    runs = key.match(RUNS) ?? [];
    if (runCache.size >= RUN_CACHE_LIMIT) runCache.clear();
    runCache.set(key, runs);
  }
  return runs;
}

function isDigitRun(run: string): boolean {
  const c = run.charCodeAt(0);
  return c >= 48 && c <= 57;
}

function compareNumeric(a: string, b: string): number {
  const x = a.replace(/^0+/, "");
  const y = b.replace(/^0+/, "");
  if (x.length !== y.length) return x.length - y.length;
  return x < y ? -1 : x > y ? 1 : 0;
}

export function compareSectionKeys(a: string, b: string): number {
  if (a === b) return 0;
  const ra = runsOf(a);
  const rb = runsOf(b);
  const n = Math.min(ra.length, rb.length);
  for (let i = 0; i < n; i++) {
    const x = ra[i];
    const y = rb[i];
    if (x === y) continue;
    const diff = isDigitRun(x) && isDigitRun(y) ? compareNumeric(x, y) : x < y ? -1 : 1;
    if (diff !== 0) return diff;
  }
  return ra.length - rb.length;
}
