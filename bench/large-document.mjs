// The 100,000-line invoice in the real window, beside its references from the same run.
//   hand-off → amount: with a first window running (driven by WebKitWebDriver), from starting the
//     second copy `telvaro-ebelge FILE` until the active tab shows the document's payable amount
//     and two frames have been drawn after it; the page stamps the moment itself, so nothing polls
//     it while it works.
//   first search: the search bar opened, the last line's item code put in it at once (as a paste),
//     until that line's hit is marked in the lines table and drawn, counted from the input.
//   references: `xmllint --noout FILE` and `telvaro-ebelge-cli parse FILE`, each timed between the
//     window runs, median of the run.
// usage: bench/large-document.sh [FILE] [--runs N]   (runs this under xvfb-run)
import { spawn, spawnSync } from "node:child_process";
import { readFileSync, statSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";
import { WAIT, processesOf, repoRoot, runSecondCopy, sleep, startViewer } from "../ui/e2e-desktop/harness.mjs";

const args = process.argv.slice(2);
const runsAt = args.indexOf("--runs");
const RUNS = runsAt >= 0 ? Number(args.splice(runsAt, 2)[1]) : 3;
const file = path.resolve(args[0] ?? path.join(repoRoot, "bench/out/invoice-100000.xml"));
const cli = process.env.TELVARO_EBELGE_CLI ?? path.join(repoRoot, "build/telvaro-ebelge-cli");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => `${(ms / 1000).toFixed(2)} s`;

// The payable amount's digits, and the last line's item code, read from the file's text.
const text = readFileSync(file, "utf8");
const payable = /<cbc:PayableAmount[^>]*>([^<]+)</.exec(text)?.[1];
const codes = [...text.slice(text.lastIndexOf("<cac:InvoiceLine>")).matchAll(/<cac:SellersItemIdentification><cbc:ID>([^<]+)</g)];
const lastCode = codes.at(-1)?.[1];
if (!payable || !lastCode) throw new Error(`${file}: no payable amount or last item code`);
const payableDigits = payable.replace(/\D/g, "");

function timed(command, argv) {
  const start = process.hrtime.bigint();
  const run = spawnSync(command, argv, { stdio: ["ignore", "ignore", "pipe"], maxBuffer: 1 << 30 });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (run.status !== 0) throw new Error(`${command} ${argv.join(" ")} failed: ${run.stderr}`);
  return ms;
}

// Installed before the hand-off: stamps Date.now() once the active tab shows `digits`, two frames on.
const WATCH_AMOUNT = `
  const digits = arguments[0];
  const seen = (window.__largeDocument = { calls: [], parses: [] });
  // Where the time goes, seen from the page: each host call's ask and answer, each large JSON.parse.
  const handler = window.webkit.messageHandlers.telvaro;
  const post = handler.postMessage.bind(handler);
  handler.postMessage = (message) => {
    const call = { cmd: JSON.parse(message).cmd, at: Date.now() };
    seen.calls.push(call);
    const answer = post(message);
    answer.then((text) => { call.back = Date.now(); call.length = String(text).length; }, () => {});
    return answer;
  };
  const parse = JSON.parse;
  JSON.parse = function (text, reviver) {
    const at = Date.now();
    const value = parse.call(JSON, text, reviver);
    if (typeof text === 'string' && text.length > 1e6) seen.parses.push({ at, ms: Date.now() - at, length: text.length });
    return value;
  };
  const shown = () => {
    const amount = document.querySelector('[role="tab"][aria-selected="true"] .tab-amount');
    return amount && amount.textContent.replace(/\\D/g, '') === digits;
  };
  const observer = new MutationObserver(() => {
    if (!shown()) return;
    observer.disconnect();
    requestAnimationFrame(() => requestAnimationFrame(() => { window.__largeDocument.amountAt = Date.now(); }));
  });
  observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });`;

// Opens the search bar, puts the code in at once, and resolves with the milliseconds until the
// code's hit is the current mark and drawn.
const FIRST_SEARCH = `
  const [code, done] = arguments;
  document.dispatchEvent(new Event('open-search'));
  const start = () => {
    const input = document.querySelector('.search-bar-input');
    if (!input) return setTimeout(start, 10);
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const typedAt = performance.now();
    setValue.call(input, code);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    const hit = () => {
      const mark = document.querySelector('[data-testid="detailed-view"] mark.search-highlight-current');
      return mark && mark.textContent.toUpperCase() === code.toUpperCase();
    };
    const finish = () => requestAnimationFrame(() => requestAnimationFrame(() => done({
      ms: performance.now() - typedAt,
      counter: document.querySelector('.search-bar-counter')?.textContent ?? '',
    })));
    if (hit()) return finish();
    const observer = new MutationObserver(() => { if (hit()) { observer.disconnect(); finish(); } });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  };
  start();`;

async function windowRun() {
  const viewer = await startViewer();
  try {
    const { driver } = viewer;
    await sleep(3000);  // the empty window settled
    await driver.executeScript(WATCH_AMOUNT, payableDigits);
    // PERF_OUT=file: perf records the window's processes from the hand-off to the amount
    // (`perf report -i file`; PERF_CALLS=1 with call graphs).
    const perf = process.env.PERF_OUT
      ? spawn("perf", ["record", "-F", "999", ...(process.env.PERF_CALLS ? ["-g"] : []), "-o", process.env.PERF_OUT, "-p",
        processesOf(viewer.home).filter(({ name }) => /^(telvaro|WebKitWeb|WebKitNet)/.test(name)).map(({ pid }) => pid).join(",")],
      { stdio: "ignore" })
      : null;
    if (perf) await sleep(1000);
    const handedAt = Date.now();
    const second = runSecondCopy(viewer.home, [file]);
    if (second.status !== 0) throw new Error(`the second copy exited with ${second.status}: ${second.stderr}`);
    let amountAt;
    const deadline = Date.now() + 4 * WAIT;
    while (!(amountAt = await driver.executeScript("return window.__largeDocument.amountAt"))) {
      if (Date.now() > deadline) throw new Error("the tab never showed the payable amount");
      await sleep(100);
    }
    if (perf) {
      perf.kill("SIGINT");
      await new Promise((resolve) => perf.on("exit", resolve));
    }
    const seen = await driver.executeScript("return window.__largeDocument");
    const read = seen.calls.find((c) => c.cmd === "read_document");
    const parsed = seen.parses[0];
    const phases = read && parsed ? {
      ask: read.at - handedAt, host: read.back - read.at, parse: parsed.ms, draw: amountAt - parsed.at - parsed.ms, length: read.length,
    } : null;
    await sleep(3000);  // the checks and the signature's answer come and go
    await driver.manage().setTimeouts({ script: 4 * WAIT });
    const search = await driver.executeAsyncScript(FIRST_SEARCH, lastCode);
    return { amountMs: amountAt - handedAt, searchMs: search.ms, counter: search.counter, phases };
  } finally {
    await viewer.stop();
  }
}

const mib = statSync(file).size / 1024 / 1024;
console.log(`${path.basename(file)} (${mib.toFixed(1)} MiB), payable ${payable}, last item code ${lastCode}; ${RUNS} runs`);
const rows = [];
for (let run = 1; run <= RUNS; run++) {
  const xmllint = timed("xmllint", ["--noout", file]);
  const parse = timed(cli, ["parse", file]);
  const window = await windowRun();
  const row = { run, ...window, xmllint, parse, load: loadavg()[0] };
  rows.push(row);
  console.log(
    `run ${run}: hand-off → amount ${fmt(row.amountMs)}  (xmllint --noout ${fmt(xmllint)}: ${(row.amountMs / xmllint).toFixed(2)} ×; ` +
      `cli parse ${fmt(parse)}: ${(row.amountMs / parse).toFixed(2)} ×)  first search ${fmt(row.searchMs)} [${row.counter}]  load ${row.load.toFixed(1)}`,
  );
  const p = row.phases;
  if (p) {
    console.log(
      `       hand-off → read_document asked ${fmt(p.ask)}, asked → answer in the page ${fmt(p.host)} (${(p.length / 1e6).toFixed(1)} M characters), ` +
        `JSON.parse ${fmt(p.parse)}, parsed → amount drawn ${fmt(p.draw)}`,
    );
  }
}
const m = (key) => median(rows.map((r) => r[key]));
console.log(
  `median: hand-off → amount ${fmt(m("amountMs"))}, xmllint --noout ${fmt(m("xmllint"))}, cli parse ${fmt(m("parse"))}; ` +
    `ratio to xmllint ${median(rows.map((r) => r.amountMs / r.xmllint)).toFixed(2)} × (target ≤ 1.5 ×); ` +
    `first search ${fmt(m("searchMs"))} (target ≤ 1 s)`,
);
