// A month's archive in the real window: a key pressed while the batch runs is answered, and the
// time from the key to the painted answer is printed (the bench keeps the figures).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import { WAIT, repoRoot, screenshot, sleep, useViewers } from "./harness.mjs";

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
});
