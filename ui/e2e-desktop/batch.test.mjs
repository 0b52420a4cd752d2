// A month's archive in the real window: a key pressed while the batch runs is answered, and the
// time from the key to the painted answer is printed (the bench keeps the figures).
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { createInterface } from "node:readline";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import { WAIT, repoRoot, runSecondCopy, screenshot, sleep, useViewers } from "./harness.mjs";

// Every test stops what it started, whether it passes or fails.
const start = useViewers();

// N five-line invoices in one archive, made by the bench's own generator.
function archiveOf(count) {
  const file = path.join(mkdtempSync(path.join(tmpdir(), "telvaro-desktop-batch-")), `arsiv-${count}.zip`);
  const made = spawnSync("python3", ["-c",
    "import sys; sys.path.insert(0, sys.argv[1]); import archive_floor; archive_floor.make_archive(int(sys.argv[2]), sys.argv[3])",
    path.join(repoRoot, "bench"), String(count), file], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  return file;
}

describe("batch in the window", () => {
  test("Ctrl+L while 400 invoices open shows the document list before the batch ends", async () => {
    const { driver } = await start({ args: [archiveOf(400)] });
    await driver.wait(() => driver.executeScript(`return !!document.querySelector(".batch-progress")`), WAIT, "no batch progress shown");
    // The answer is the first frame after the list is in the page; the time it entered the page is kept too.
    await driver.executeScript(`window.__keyAnswer = new Promise((resolve) => {
      window.addEventListener("keydown", (e) => {
        const at = e.timeStamp;
        const observer = new MutationObserver(() => {
          if (!document.querySelector('[role="grid"]')) return;
          observer.disconnect();
          window.__keyInPage = performance.now() - at;
          requestAnimationFrame(() => resolve(performance.now() - at));
        });
        observer.observe(document.body, { childList: true, subtree: true });
      }, { once: true, capture: true });
    });`);
    await driver.actions().keyDown(Key.CONTROL).sendKeys("l").keyUp(Key.CONTROL).perform();
    const latency = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      Promise.race([window.__keyAnswer, new Promise((r) => setTimeout(() => r(null), 20000))]).then(done);`);
    const stillRunning = await driver.executeScript(`return !!document.querySelector(".batch-progress")`);
    assert.notEqual(latency, null, "the list never appeared");
    const inPage = await driver.executeScript("return window.__keyInPage");
    console.log(`key during the batch answered after ${latency.toFixed(1)} ms, in the page after ${inPage.toFixed(1)} ms (batch still running: ${stillRunning})`);
    screenshot("batch-list-during");
    await driver.wait(() => driver.executeScript(`return !document.querySelector(".batch-progress")`), WAIT * 3, "the batch never ended");
    assert.equal(await driver.executeScript(`return document.querySelector(".doclist-count").textContent`), "400 belge");
    await sleep(500);
    screenshot("batch-list-done");
  });

  // Benches, on demand (TELVARO_BENCH=1): each figure is printed beside its target, never asserted.
  test("1,000 invoices of one archive listed, against the CLI floor", { skip: !process.env.TELVARO_BENCH && "a bench: set TELVARO_BENCH=1 to run it" }, async () => {
    const floorRun = spawnSync(path.join(repoRoot, "bench", "archive-floor.sh"), ["1000"], { encoding: "utf8" });
    assert.equal(floorRun.status, 0, floorRun.stderr);
    const floor = JSON.parse(floorRun.stdout.trim().split("\n").pop());
    const { driver, home } = await start();
    await driver.executeScript("window.__t0 = performance.now()");
    assert.equal(runSecondCopy(home, [floor.archive]).status, 0);
    const listedMs = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const poll = () => document.querySelector(".tab-strip-count")?.textContent === "1000" && !document.querySelector(".batch-progress")
        ? requestAnimationFrame(() => done(performance.now() - window.__t0)) : setTimeout(poll, 20);
      poll();`);
    console.log(`archive    ${listedMs.toFixed(0)} ms until all 1,000 are listed = ${(listedMs / floor.total_ms).toFixed(2)}× the floor (${floor.total_ms} ms)   target 5×`);
  });

  test("a 100,000-line invoice on screen, against its three host commands run by the CLI", { skip: !process.env.TELVARO_BENCH && "a bench: set TELVARO_BENCH=1 to run it" }, async () => {
    const file = path.join(mkdtempSync(path.join(tmpdir(), "telvaro-desktop-large-")), "fatura-100000.xml");
    const made = spawnSync("python3", [path.join(repoRoot, "bench", "gen_invoice.py"), "100000", file], { encoding: "utf8" });
    assert.equal(made.status, 0, made.stderr);
    const cliMs = await threeCommands(file);
    const { driver, home } = await start();
    await driver.executeScript("window.__t0 = performance.now()");
    assert.equal(runSecondCopy(home, [file]).status, 0);
    const shownMs = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const poll = () => document.querySelector('[data-testid="detailed-view"] table tbody tr')
        ? requestAnimationFrame(() => done(performance.now() - window.__t0)) : setTimeout(poll, 20);
      poll();`);
    console.log(`large      ${shownMs.toFixed(0)} ms on screen = ${(shownMs / cliMs).toFixed(2)}× the three commands (${cliMs.toFixed(0)} ms)   target 1.5×`);
    screenshot("large-invoice");
  });
});

// validate_xml, parse_ebelge and extract_xslt on `file`, one after another through one
// `telvaro-ebelge-cli serve`: the host's own time for what the window asks.
async function threeCommands(file) {
  const serve = spawn(path.join(repoRoot, "build", "telvaro-ebelge-cli"), ["serve"], { stdio: ["pipe", "pipe", "inherit"] });
  const replies = createInterface({ input: serve.stdout })[Symbol.asyncIterator]();
  const started = performance.now();
  let id = 0;
  for (const cmd of ["validate_xml", "parse_ebelge", "extract_xslt"]) {
    serve.stdin.write(JSON.stringify({ id: ++id, cmd, args: { filePath: file } }) + "\n");
    const reply = JSON.parse((await replies.next()).value);
    assert.equal(reply.ok, true, `${cmd}: ${JSON.stringify(reply).slice(0, 200)}`);
  }
  const ms = performance.now() - started;
  serve.stdin.end();
  await new Promise((resolve) => serve.on("close", resolve));
  return ms;
}
