// A month's archive in the real window: with a first window running, `telvaro-ebelge ay.zip`
// (N five-line invoices, default 1,000) is started as a second copy, and the time runs until the
// page shows "Belgeler" at N, no batch progress, and the active tab's amount, in a frame the
// window has drawn. Beside it, from the same run, the floor: `bench/archive-floor.sh` (the
// archive extracted, then the three calls a document costs through one `serve`).
//
// The page is observed through WebKitWebDriver (as ui/e2e-desktop does): a watcher put into the
// page before the second copy starts looks at each frame and keeps the wall-clock time of the
// first frame drawn after all three hold, and a few points on the way (first tab, each 100th
// document listed). The viewers run in private homes; each run starts a fresh first window.
//
// usage: bench/archive-window.sh [N] [--runs R]   (runs this under xvfb-run)
import { spawn, spawnSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";
import { processesOf, repoRoot, sleep, startViewer, viewer, viewerEnv } from "../ui/e2e-desktop/harness.mjs";

const args = process.argv.slice(2);
const count = /^\d+$/.test(args[0] ?? "") ? Number(args.shift()) : 1000;
const runsAt = args.indexOf("--runs");
const RUNS = runsAt >= 0 ? Number(args[runsAt + 1]) : 3;
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 8000);
const TARGET = 3;
const TICKS = 100; // USER_HZ on Linux

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The floor, run with the same archive; its JSON line carries total_ms and the archive's path.
function floor() {
  const run = spawnSync(path.join(repoRoot, "bench/archive-floor.sh"), [String(count), "--runs", "3"], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`archive-floor.sh failed: ${run.stderr}`);
  return JSON.parse(run.stdout.trim().split("\n").pop());
}

// CPU seconds so far of every process started with the home, by role.
function cpuOf(home) {
  const byRole = {};
  for (const { pid, name } of processesOf(home)) {
    let fields;
    try {
      const text = readFileSync(`/proc/${pid}/stat`, "latin1");
      fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    } catch { continue; }
    const role = name.startsWith("telvaro") ? "window" : name.startsWith("WebKitWeb") ? "web" : name.startsWith("WebKitNet") ? "network" : "other";
    byRole[role] = (byRole[role] ?? 0) + (Number(fields[11]) + Number(fields[12])) / TICKS;
  }
  return byRole;
}

// Put into the page before the second copy starts. Epoch milliseconds throughout, so the times
// compare with the moment node started the second copy.
const WATCH = `
  const count = String(arguments[0]);
  const now = () => performance.timeOrigin + performance.now();
  const marks = (window.__archiveMarks = { listed: [], calls: {} });
  if (arguments[1]) {
    // PROBE=1: each host call's round trip, by command, and the most in flight at once.
    const bridge = window.webkit.messageHandlers.telvaro;
    const post = bridge.postMessage.bind(bridge);
    let inFlight = 0;
    bridge.postMessage = (text) => {
      const cmd = JSON.parse(text).cmd;
      const c = (marks.calls[cmd] ??= { n: 0, ms: 0, maxInFlight: 0 });
      const t = performance.now();
      c.n++;
      inFlight++;
      c.maxInFlight = Math.max(c.maxInFlight, inFlight);
      return post(text).finally(() => { inFlight--; c.ms += performance.now() - t; });
    };
  }
  window.__archiveDone = new Promise((resolve) => {
    const look = () => {
      const listed = Number(document.querySelector(".tab-strip-count")?.textContent ?? 0);
      if (listed && !marks.firstTab) marks.firstTab = now();
      while (marks.listed.length < Math.floor(listed / 100)) marks.listed.push(now());
      const progress = !!document.querySelector(".batch-progress");
      if (progress && !marks.progressShown) marks.progressShown = now();
      const amount = document.querySelector('[role="tab"][aria-selected="true"] .tab-amount')?.textContent ?? "";
      if (String(listed) === count && !progress && amount) {
        marks.amount = amount;
        // The frame with all three has been drawn once the next one begins.
        requestAnimationFrame(() => resolve(now()));
      } else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });`;

async function windowRun(archive) {
  const first = await startViewer();
  try {
    const { driver, home } = first;
    await driver.manage().setTimeouts({ script: 300_000 });
    await sleep(SETTLE_MS); // the empty window settles (fonts, the showcase's first slide)
    await driver.executeScript(WATCH, count, !!process.env.PROBE);
    // PERF_OUT=file: perf records the window's processes for the run (`perf report -i file`).
    const perf = process.env.PERF_OUT
      ? spawn("perf", ["record", "-F", "999", ...(process.env.PERF_CALLS ? ["-g"] : []), "-o", process.env.PERF_OUT, "-p",
        processesOf(home).filter(({ name }) => /^(telvaro|WebKitWeb)/.test(name)).map(({ pid }) => pid).join(",")], { stdio: "ignore" })
      : null;
    if (perf) await sleep(1000);
    const cpuBefore = cpuOf(home);
    const started = performance.timeOrigin + performance.now();
    const second = spawn(viewer, [archive], { env: viewerEnv(home), stdio: "ignore" });
    const handedOver = new Promise((resolve) => second.on("exit", (code) => resolve({ code, at: performance.timeOrigin + performance.now() })));
    const done = await driver.executeAsyncScript("const finish = arguments[arguments.length - 1]; window.__archiveDone.then(finish);");
    const cpuAfter = cpuOf(home);
    if (perf) {
      perf.kill("SIGINT");
      await new Promise((resolve) => perf.on("exit", resolve));
    }
    const exit = await handedOver;
    if (exit.code !== 0) throw new Error(`the second copy exited with ${exit.code}`);
    const marks = await driver.executeScript("return window.__archiveMarks");
    const tabs = await driver.executeScript(`return { open: document.querySelectorAll('[role="tab"]').length,
      active: document.querySelector('[role="tab"][aria-selected="true"]')?.textContent }`);
    const cpu = Object.fromEntries(Object.entries(cpuAfter).map(([role, s]) => [role, +(s - (cpuBefore[role] ?? 0)).toFixed(2)]));
    const rel = (t) => Math.round(t - started);
    return {
      ms: done - started,
      handoffMs: rel(exit.at),
      firstTabMs: rel(marks.firstTab),
      progressMs: marks.progressShown ? rel(marks.progressShown) : null,
      every100: marks.listed.map(rel),
      amount: marks.amount,
      calls: marks.calls,
      tabs,
      cpu,
    };
  } finally {
    await first.stop();
  }
}

const work = mkdtempSync(path.join(tmpdir(), "telvaro-bench-archive-"));
try {
  console.log(`${count} five-line invoices in one archive, second copy -> "Belgeler" ${count}, no progress, the active tab's amount`);
  const rows = [];
  for (let run = 1; run <= RUNS; run++) {
    const load = loadavg().map((l) => l.toFixed(2)).join(" ");
    const reference = floor();
    const archive = path.join(work, "ay.zip");
    copyFileSync(reference.archive, archive);
    const ours = await windowRun(archive);
    const ratio = ours.ms / reference.total_ms;
    rows.push({ ours: ours.ms, floor: reference.total_ms, ratio });
    console.log(`run ${run}: window ${ours.ms.toFixed(0)} ms, floor ${reference.total_ms} ms (unzip ${reference.extract_ms} + calls ${reference.calls_ms}), `
      + `${ratio.toFixed(2)}x (target <= ${TARGET}x)  load ${load}`);
    console.log(`  second copy exited at ${ours.handoffMs} ms; first tab ${ours.firstTabMs} ms; progress shown ${ours.progressMs} ms; `
      + `CPU s: ${Object.entries(ours.cpu).map(([r, s]) => `${r} ${s}`).join(", ")}`);
    console.log(`  each 100th listed (ms): ${ours.every100.join(" ")}`);
    if (process.env.PROBE) {
      console.log(`  host calls: ${Object.entries(ours.calls).map(([cmd, c]) => `${cmd} ${c.n} x ${(c.ms / c.n).toFixed(1)} ms (at most ${c.maxInFlight} at once)`).join("; ")}`);
    }
    console.log(`  ${ours.tabs.open} tabs drawn in the strip; active: ${JSON.stringify(ours.tabs.active)}`);
  }
  const m = (k) => median(rows.map((r) => r[k]));
  console.log(`median of ${RUNS}: window ${m("ours").toFixed(0)} ms, floor ${m("floor")} ms, ratio ${m("ratio").toFixed(2)}x `
    + `(runs ${rows.map((r) => r.ratio.toFixed(2)).join(", ")})  ${m("ratio") <= TARGET ? "ok" : "OVER"}`);
  console.log(JSON.stringify({ documents: count, runs: rows }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
