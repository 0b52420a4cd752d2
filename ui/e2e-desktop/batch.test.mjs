// A month's archive in the real window: a key pressed while the batch runs is answered, and the
// time from the key to the painted answer is printed (the bench keeps the figures).
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { createInterface } from "node:readline";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import { WAIT, fixturesDir, repoRoot, runSecondCopy, screenshot, sleep, useViewers } from "./harness.mjs";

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

// The key test's batch: 400 invoices in CI; TELVARO_BATCH_DOCS=1000 measures a month's archive.
const keyBatch = Number(process.env.TELVARO_BATCH_DOCS || 400);

describe("batch in the window", () => {
  test(`Ctrl+L while ${keyBatch} invoices open shows the document list before the batch ends`, async () => {
    const { driver } = await start({ args: [archiveOf(keyBatch)] });
    await driver.wait(() => driver.executeScript(`return !!document.querySelector(".batch-progress")`), WAIT, "no batch progress shown");
    // The answer is the first frame after the list is in the page, timed from the "l" key down
    // (Control alone asks nothing); the time it entered the page is kept too, and the time from
    // Control's key down, which WebDriver sends first.
    await driver.executeScript(`window.__keyAnswer = new Promise((resolve) => {
      const onKey = (e) => {
        if (e.key === "Control") window.__controlAt = e.timeStamp;
        if (e.key !== "l") return;
        window.removeEventListener("keydown", onKey, true);
        const at = e.timeStamp;
        window.__keyAt = at;
        const observer = new MutationObserver(() => {
          if (!document.querySelector('[role="grid"]')) return;
          observer.disconnect();
          window.__keyInPage = performance.now() - at;
          requestAnimationFrame(() => resolve(performance.now() - at));
        });
        observer.observe(document.body, { childList: true, subtree: true });
      };
      window.addEventListener("keydown", onKey, true);
    });`);
    await driver.actions().keyDown(Key.CONTROL).sendKeys("l").keyUp(Key.CONTROL).perform();
    const latency = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      Promise.race([window.__keyAnswer, new Promise((r) => setTimeout(() => r(null), 20000))]).then(done);`);
    const stillRunning = await driver.executeScript(`return !!document.querySelector(".batch-progress")`);
    assert.notEqual(latency, null, "the list never appeared");
    const { inPage, sinceControl } = await driver.executeScript(
      "return { inPage: window.__keyInPage, sinceControl: window.__keyAt - (window.__controlAt ?? window.__keyAt) }");
    console.log(`key during the batch answered after ${latency.toFixed(1)} ms, in the page after ${inPage.toFixed(1)} ms`
      + ` (${(latency + sinceControl).toFixed(1)} ms from Control's key down; batch still running: ${stillRunning})`);
    screenshot("batch-list-during");
    await driver.wait(() => driver.executeScript(`return !document.querySelector(".batch-progress")`), WAIT * 3, "the batch never ended");
    assert.equal(await driver.executeScript(`return document.querySelector(".doclist-count").textContent`),
      `${keyBatch.toLocaleString("tr-TR")} belge`);
    await sleep(500);
    screenshot("batch-list-done");
  });

  // The window finds the font of each text style ahead (ui/src/shared/theme/textStyles.json): a style
  // drawn but not listed would be found in the middle of a batch instead. And the font lists,
  // shortened to what the system has, show the same fonts as the theme's own lists.
  test("the views draw only text styles whose fonts are found ahead, in the theme's fonts", async () => {
    const archive = archiveOf(3);
    const broken = path.join(path.dirname(archive), "bozuk.xml");
    writeFileSync(broken, "<Invoice><cbc:ID>");
    const { driver } = await start({ args: [archive, broken, path.join(fixturesDir, "despatch-advice.xml")] });
    // The despatch advice, last, opens in its official view (it carries a stylesheet).
    await driver.wait(() => driver.executeScript(`return document.querySelector(".tab-strip-count")?.textContent === "5"
      && !document.querySelector(".batch-progress") && !!document.querySelector(".official-slot:not(.official-slot-kept) iframe")`),
    WAIT, "the batch never showed its last document");
    const drawn = new Set();
    const collect = async (where) => {
      const styles = await driver.executeScript(`
        const familyOf = (v) => { const probe = document.createElement("span"); probe.style.fontFamily = v;
          document.body.appendChild(probe); const f = getComputedStyle(probe).fontFamily; probe.remove(); return f; };
        const sans = familyOf("var(--font-sans)"), mono = familyOf("var(--font-mono)");
        const out = new Set();
        for (const el of document.querySelectorAll("#root *")) {
          const hasText = [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim())
            || (el.tagName === "INPUT" && (el.value || el.placeholder));
          const cs = getComputedStyle(el);
          if (!hasText || cs.visibility !== "visible" || !el.getClientRects().length) continue;
          const family = cs.fontFamily === sans ? "sans" : cs.fontFamily === mono ? "mono" : cs.fontFamily;
          out.add(family + " " + parseFloat(cs.fontSize) + " " + cs.fontWeight
            + (cs.fontVariantNumeric.includes("tabular-nums") ? " tabular" : "") + (cs.fontFeatureSettings === "normal" ? " plain" : ""));
        }
        return [...out];`);
      assert.ok(styles.length > 0, `no text found in ${where}`);
      for (const style of styles) drawn.add(style);
    };
    const keys = (...k) => driver.actions().keyDown(Key.CONTROL).sendKeys(...k).keyUp(Key.CONTROL).perform();
    await collect("the official view");
    await driver.executeScript(`[...document.querySelectorAll("button")].find((b) => b.textContent === "Detaylı").click()`);
    await driver.wait(() => driver.executeScript(`return !!document.querySelector('[data-testid="detailed-view"]')`), WAIT, "no detailed view");
    await collect("the despatch advice");
    await keys(Key.TAB); // to the first invoice
    await driver.wait(() => driver.executeScript(`return document.querySelector('[data-testid="detailed-view"]')?.dataset.documentType === "Invoice"`), WAIT, "Ctrl+Tab did not show the first invoice");
    await collect("an invoice");
    await driver.executeScript(`document.querySelector('[role="tab"][data-status="error"]').click()`);
    await driver.wait(() => driver.executeScript(`return document.querySelector('[role="tab"][aria-selected="true"]')?.dataset.status === "error"`), WAIT, "the broken file's tab did not show");
    await collect("the error view");
    await keys("l");
    await driver.wait(() => driver.executeScript(`return !!document.querySelector('[role="grid"]')`), WAIT, "Ctrl+L did not open the list");
    await collect("the document list");
    await driver.executeScript(`document.querySelector('[aria-label="Tüm sekmeler"]').click()`);
    await driver.wait(() => driver.executeScript(`return !!document.querySelector(".tab-menu")`), WAIT, "the tab menu did not open");
    await collect("the tab menu");
    const known = new Set(JSON.parse(readFileSync(path.join(repoRoot, "ui/src/shared/theme/textStyles.json"), "utf8")));
    assert.deepEqual([...drawn].filter((s) => !known.has(s)).sort(), [], "text styles drawn but missing from ui/src/shared/theme/textStyles.json");

    const stacks = await driver.executeScript(`
      const theme = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules])
        .find((rule) => rule.selectorText === ":root" && rule.style.getPropertyValue("--font-sans"));
      const width = (family, weight) => {
        const span = document.createElement("span");
        span.style.cssText = "position:absolute;visibility:hidden;white-space:nowrap;font-size:40px;font-weight:" + weight;
        span.style.fontFamily = family;
        span.textContent = "Fatura İşlem Tutarı 1.234,56 ₺ ĞÜŞÇÖ gğüşıiöç";
        document.body.appendChild(span);
        const w = span.getBoundingClientRect().width;
        span.remove();
        return w;
      };
      return ["--font-sans", "--font-mono"].map((name) => {
        const theirs = theme.style.getPropertyValue(name).trim();
        const ours = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
        return { name, theirs, ours, same: [400, 600].every((w) => width(theirs, w) === width(ours, w)) };
      });`);
    for (const { name, theirs, ours, same } of stacks) {
      const norm = (list) => list.split(",").map((f) => f.trim());
      assert.deepEqual(norm(theirs).slice(-norm(ours).length), norm(ours), `${name}: ${ours} is not a tail of ${theirs}`);
      assert.ok(same, `${name}: ${ours} shows another font than ${theirs}`);
    }
    console.log(`font lists in use: ${stacks.map((s) => `${s.name}: ${s.ours}`).join("; ")}`);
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
