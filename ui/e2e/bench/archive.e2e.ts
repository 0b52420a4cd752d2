// Batch timings against the CLI floor measured in the same run, on demand:
//
//   TELVARO_BENCH=1 npx vitest run --project e2e e2e/bench/archive.e2e.ts
//
// Printed, each beside its target:
//   archive     1,000 five-line invoices (bench/archive-floor.sh's archive): from the open-files event
//               to every document listed and the batch finished, against the floor's total_ms (target 5×);
//               beside it the same host calls through this harness's transport alone, with no interface
//   keystroke   Ctrl+L pressed 8 times while that batch runs: the "l" key down to the painted frame showing
//               the list opened or closed (median and worst; target 100 ms)
//   large       a 100,000-line invoice (bench/gen_invoice.py): open-files to the painted frame with
//               its lines table, against validate_xml + parse_ebelge + extract_xslt through `serve`
//               one after another (target 1.5×)
// TELVARO_BENCH_DOCS changes the archive's size (default 1000).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { cliPath, repoRoot, startHarness, type Harness } from "../harness";
import { ServeHost } from "../serveHost";

const DOCS = Number(process.env.TELVARO_BENCH_DOCS ?? 1000);
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const line = (name: string, value: string, target: string) => console.log(`${name.padEnd(11)} ${value.padEnd(44)} target ${target}`);

let h: Harness;
let work: string;

beforeAll(async () => {
  work = mkdtempSync(path.join(tmpdir(), "telvaro-bench-archive-"));
  h = await startHarness();
});
afterAll(async () => {
  await h?.close();
  rmSync(work, { recursive: true, force: true });
});

// Waits, in the page, for `ready()` and then for the next painted frame; the time of that frame.
async function paintedWhen(ready: string, timeoutMs = 600_000): Promise<number> {
  return h.page.evaluate(
    ({ ready, timeoutMs }) =>
      new Promise<number>((resolve) => {
        const check = new Function(`return (${ready})`) as () => boolean;
        const started = performance.now();
        const poll = () => {
          if (check()) requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
          else if (performance.now() - started > timeoutMs) resolve(Number.NaN);
          else setTimeout(poll, 20);
        };
        poll();
      }),
    { ready, timeoutMs },
  );
}

// In the page: a promise, kept as window.__keyAnswer, of the time from the next "l" key down to the
// frame painted once the list is shown (or gone, when it was shown); NaN after 10 s without.
function armKeyAnswer() {
  const w = window as unknown as { __keyAnswer: Promise<number> };
  const shownBefore = !!document.querySelector('[role="grid"]');
  w.__keyAnswer = new Promise<number>((resolve) => {
    const giveUp = setTimeout(() => resolve(Number.NaN), 10_000);
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "l") return;
      window.removeEventListener("keydown", onKey, true);
      const at = e.timeStamp;
      const answered = () => {
        clearTimeout(giveUp);
        requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - at), 0));
      };
      const observer = new MutationObserver(() => {
        if (!!document.querySelector('[role="grid"]') === shownBefore) return;
        observer.disconnect();
        answered();
      });
      observer.observe(document.body, { childList: true, subtree: true });
    };
    window.addEventListener("keydown", onKey, true);
  });
}

describe.skipIf(!process.env.TELVARO_BENCH)("batch bench", () => {
  it("a month's archive against the CLI floor, keys during the batch, a 100,000-line invoice", async () => {
    const floor = JSON.parse(
      execFileSync(path.join(repoRoot, "bench", "archive-floor.sh"), [String(DOCS)], { encoding: "utf8" }).trim().split("\n").pop()!,
    ) as { total_ms: number; extract_ms: number; calls_ms: number; archive: string };

    // The same host work through this harness's transport alone (Chromium's binding to the test's
    // `serve`, which the window does not have), so that the interface's own share can be told apart.
    await h.openApp({ width: 1280, height: 800 });
    const transportMs = await h.page.evaluate(async (archive) => {
      type Host = (cmd: string, args: Record<string, unknown>) => Promise<string | { value: unknown }>;
      const host = (window as unknown as { __telvaroHost: Host }).__telvaroHost;
      const value = (r: string | { value: unknown }) => (typeof r === "string" ? (JSON.parse(r) as { value: unknown }) : r).value;
      const started = performance.now();
      const paths = value(await host("extract_from_zip", { filePath: archive })) as string[];
      let next = 0;
      const reader = async () => {
        while (next < paths.length) value(await host("read_document", { filePath: paths[next++] }));
      };
      await Promise.all(Array.from({ length: (navigator.hardwareConcurrency || 2) + 1 }, reader));
      return performance.now() - started;
    }, floor.archive);

    await h.openApp({ width: 1280, height: 800 });
    const t0 = await h.page.evaluate(() => performance.now());
    await h.emitOpenFiles([floor.archive]);
    // The batch is running once its progress shows (a small batch may be over before that).
    await h.page.waitForFunction(
      (docs) => !!document.querySelector(".batch-progress") || document.querySelector(".tab-strip-count")?.textContent === String(docs),
      DOCS, { polling: 50 },
    );
    // Keys while the batch runs: each Ctrl+L flips the list; the answer is the frame that shows it.
    const keys: number[] = [];
    for (let i = 0; i < 8; i++) {
      const running = await h.page.evaluate(() => !!document.querySelector(".batch-progress"));
      if (!running) break;
      // The listener is in place before the key is sent; it times from the "l" (Control alone asks
      // nothing) to the frame painted after the list appeared or went.
      await h.page.evaluate(armKeyAnswer);
      await h.page.keyboard.press("Control+l");
      keys.push(await h.page.evaluate(() => (window as unknown as { __keyAnswer: Promise<number> }).__keyAnswer));
      await h.page.waitForTimeout(150);
    }
    const done = await paintedWhen(`!document.querySelector(".batch-progress")`);
    const archiveMs = done - t0;
    const listed = await h.page.evaluate(() => document.querySelector(".tab-strip-count")?.textContent);
    expect(Number(listed)).toBe(DOCS);

    // The large invoice, against its three host commands one after another.
    const large = path.join(work, "large-100000.xml");
    execFileSync("python3", [path.join(repoRoot, "bench", "gen_invoice.py"), "100000", large]);
    const host = new ServeHost(cliPath());
    const cliStart = performance.now();
    for (const cmd of ["validate_xml", "parse_ebelge", "extract_xslt"]) {
      const reply = await host.invoke(cmd, { filePath: large });
      expect(reply.ok).toBe(true);
    }
    const cliMs = performance.now() - cliStart;
    await host.close();
    await h.openApp({ width: 1280, height: 800 });
    const l0 = await h.page.evaluate(() => performance.now());
    await h.emitOpenFiles([large]);
    const shown = await paintedWhen(`!!document.querySelector('[data-testid="detailed-view"] table tbody tr')`);
    const largeMs = shown - l0;

    console.log(`floor: extract ${floor.extract_ms} ms + calls ${floor.calls_ms} ms = ${floor.total_ms} ms (${DOCS} documents)`);
    line("archive", `${archiveMs.toFixed(0)} ms = ${(archiveMs / floor.total_ms).toFixed(2)}× the floor`, "5×");
    console.log(`            (the harness's transport alone: ${transportMs.toFixed(0)} ms = ${(transportMs / floor.total_ms).toFixed(2)}× the floor)`);
    line("keystroke", keys.length ? `median ${median(keys).toFixed(1)} ms, worst ${Math.max(...keys).toFixed(1)} ms (${keys.length} keys: ${keys.map((k) => k.toFixed(0)).join(", ")})` : "batch ended before a key", "100 ms");
    line("large", `${largeMs.toFixed(0)} ms = ${(largeMs / cliMs).toFixed(2)}× the three commands (${cliMs.toFixed(0)} ms)`, "1.5×");
  }, 1_200_000);
});
