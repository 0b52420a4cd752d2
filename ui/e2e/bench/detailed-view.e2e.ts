// Timings of the detailed view for large invoices, on demand (not part of the normal test run):
//
//   TELVARO_BENCH=1 npx vitest run --project e2e e2e/bench/detailed-view.e2e.ts
//
// TELVARO_BENCH_LINES picks the sizes (default 100,10000,100000). Invoices come from
// bench/gen_invoice.py (no stylesheet, so they open straight in the detailed view). Printed per size:
//   parsed→paint  from the moment the host's last reply lands (the FILE_PARSED dispatch follows in
//                 the same task) to the first painted frame with the lines table
//   page turn     from the click on "Sonraki →" to the painted frame with the new page (median of 5)
//   keystroke     from keydown in the search box to the painted frame with the new counter and marks
//                 (median and worst over the query "stk-00001" typed one key at a time)
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { repoRoot, startHarness, type Harness } from "../harness";

const SIZES = (process.env.TELVARO_BENCH_LINES ?? "100,10000,100000").split(",").map(Number);
const QUERY = "stk-00001";

// Installed in the page before its scripts: stamps the moment the last host reply of a file lands,
// and offers "wait for a DOM change, then for the next painted frame".
function installBenchHooks() {
  const w = window as unknown as Record<string, unknown>;
  const transport = w.__TELVARO_TRANSPORT__ as { invoke: (cmd: string, args: unknown) => Promise<unknown> };
  const invoke = transport.invoke;
  transport.invoke = (cmd, args) =>
    invoke(cmd, args).then((value) => {
      if (cmd === "extract_xslt" || cmd === "read_document") w.__benchParsedAt = performance.now();
      return value;
    });
  const nextPaint = () => new Promise<number>((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()), 0)));
  w.__benchAfterChange = (selector: string, ready: () => boolean, timeoutMs = 20_000) =>
    new Promise<number>((resolve) => {
      // A change that never comes reads as NaN instead of hanging the run.
      const timer = setTimeout(() => {
        observer.disconnect();
        resolve(Number.NaN);
      }, timeoutMs);
      const done = () => {
        clearTimeout(timer);
        observer.disconnect();
        void nextPaint().then(resolve);
      };
      const observer = new MutationObserver(() => {
        if (ready()) done();
      });
      observer.observe(document.querySelector(selector) ?? document.body, { childList: true, subtree: true, characterData: true });
    });
}

type BenchWindow = Window & {
  __benchParsedAt: number;
  __benchAfterChange: (selector: string, ready: () => boolean, timeoutMs?: number) => Promise<number>;
  __benchKeyAt: number;
};

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x: number) => `${x.toFixed(1)} ms`;

describe.skipIf(!process.env.TELVARO_BENCH)("detailed view bench", () => {
  let h: Harness;
  let work: string;
  const results: Record<string, string>[] = [];

  beforeAll(async () => {
    work = mkdtempSync(path.join(tmpdir(), "telvaro-bench-"));
    h = await startHarness();
    await h.context.addInitScript(installBenchHooks);
  });
  afterAll(async () => {
    await h?.close();
    rmSync(work, { recursive: true, force: true });
    console.log("\nDetailed view timings (Chromium, real host through serve)");
    console.table(results);
  });

  for (const lines of SIZES) {
    it(`${lines} lines`, { timeout: 600_000 }, async () => {
      const file = path.join(work, `bench-${lines}.xml`);
      execFileSync("python3", [path.join(repoRoot, "bench", "gen_invoice.py"), String(lines), file]);
      const page = await h.openApp({ width: 1400, height: 900 });

      // parsed → first painted page
      const painted = page.evaluate(() =>
        (window as unknown as BenchWindow).__benchAfterChange(
          "body",
          () => !!document.querySelector('[data-testid="lines-table"] tbody tr'),
          500_000, // a large file takes the host a while to read and send
        ),
      );
      await h.emitOpenFiles([file]);
      const paintAt = await painted;
      const parsedAt = await page.evaluate(() => (window as unknown as BenchWindow).__benchParsedAt);
      const firstPaint = paintAt - parsedAt;

      // page turns
      const turns: number[] = [];
      const pages = Math.ceil(lines / 50);
      for (let i = 0; i < Math.min(5, pages - 1); i++) {
        turns.push(
          await page.evaluate(async () => {
            const w = window as unknown as BenchWindow;
            const info = document.querySelector(".dv-pager__info")!;
            const before = info.textContent;
            const next = [...document.querySelectorAll<HTMLButtonElement>(".dv-pager button")].find((b) => b.textContent === "Sonraki →")!;
            const changed = w.__benchAfterChange('[data-testid="lines-table"]', () => info.textContent !== before);
            const t0 = performance.now();
            next.click();
            return (await changed) - t0;
          }),
        );
      }

      // keystroke → counter
      await page.keyboard.press("Control+f");
      const input = page.getByPlaceholder("Belge içinde ara…");
      await input.waitFor();
      await page.evaluate(() => {
        const w = window as unknown as BenchWindow;
        document.querySelector("input.search-bar-input")!.addEventListener("keydown", () => (w.__benchKeyAt = performance.now()), true);
      });
      const keys: number[] = [];
      for (const ch of QUERY) {
        const changed = page.evaluate(() =>
          (window as unknown as BenchWindow).__benchAfterChange('[data-testid="detailed-view"]', () => true),
        );
        await input.press(ch);
        const at = await changed;
        keys.push(at - (await page.evaluate(() => (window as unknown as BenchWindow).__benchKeyAt)));
      }
      const counter = await page.locator(".search-bar-counter").textContent();
      expect(counter).toMatch(/^1 \/ \d+$/);

      results.push({
        lines: String(lines),
        "parsed→paint": ms(firstPaint),
        "page turn (median)": turns.length ? ms(median(turns)) : "-",
        "keystroke (median)": ms(median(keys)),
        "keystroke (worst)": ms(Math.max(...keys)),
        "final counter": counter ?? "",
      });
    });
  }
});
