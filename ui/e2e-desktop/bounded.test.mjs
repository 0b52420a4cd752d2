// The official page in the real window, bounded and settled: a stylesheet that never ends costs
// its own tab an error and nothing else; QR codes drawn by the issuer's script show and decode;
// a hostile page script reaches nothing. Run by scripts/ci/40-desktop-e2e.sh.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, WAIT, corpusDir, fixturesDir, processesOf, repoRoot, screenshot, sleep, startViewer, runSecondCopy, until, waitForTab } from "./harness.mjs";
import { invoiceWith } from "../e2e-shared/invoice.mjs";

// The QR pages are real issuers' documents: from the corpus, when it is there.
const noCorpus = existsSync(corpusDir) ? false : `no corpus at ${corpusDir}`;
if (noCorpus) console.log(`# skipped: the QR tests (${noCorpus})`);

const FRAME = 'iframe[title="e-Belge Resmi Görünüm"]';
const running = [];
let work;
before(() => {
  work = mkdtempSync(path.join(tmpdir(), "telvaro-bounded-"));
});
after(async () => {
  for (const viewer of running) await viewer.stop();
  rmSync(work, { recursive: true, force: true });
});

const xslHead = '<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" xmlns:inv="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"><xsl:output method="html"/>';

// A named template that calls itself twice, 40 levels deep: 2^40 calls.
const ENDLESS = `${xslHead}<xsl:template match="/"><html><body><xsl:call-template name="t"><xsl:with-param name="n" select="40"/></xsl:call-template></body></html></xsl:template><xsl:template name="t"><xsl:param name="n"/><xsl:if test="$n &gt; 0"><xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template><xsl:call-template name="t"><xsl:with-param name="n" select="$n - 1"/></xsl:call-template></xsl:if></xsl:template></xsl:stylesheet>`;

// A page whose script tries the bridge, the parent's document, top navigation and a fetch,
// records what happened in the page, and then (with `loop`) never ends.
function hostilePage(server, loop) {
  const script = `
    var b = document.body;
    try { window.webkit.messageHandlers.telvaro.postMessage(JSON.stringify({cmd: 'open_url', args: {url: '${server}/bridge'}})); b.setAttribute('data-bridge', 'sent'); }
    catch (e) { b.setAttribute('data-bridge', 'none'); }
    try { var root = parent.document.getElementById('root'); b.setAttribute('data-parent', root ? 'reached' : 'own'); parent.document.title = 'hacked'; }
    catch (e) { b.setAttribute('data-parent', 'blocked'); }
    try { fetch('${server}/fetch').then(function () { b.setAttribute('data-fetch', 'done'); }, function () { b.setAttribute('data-fetch', 'refused'); }); }
    catch (e) { b.setAttribute('data-fetch', 'threw'); }
    new Image().src = '${server}/image';
    try { top.location.href = '${server}/navigate'; } catch (e) {}
    b.setAttribute('data-script-ran', 'yes');
    ${loop ? "setTimeout(function () { while (true) {} }, 0);" : ""}`;
  return `${xslHead}<xsl:template match="/"><html><head><title>t</title></head><body><h1>HOSTILE</h1><p id="number"><xsl:value-of select="inv:Invoice/cbc:ID"/></p><script><xsl:text disable-output-escaping="yes">${script.replaceAll("&", "&amp;").replaceAll("<", "&lt;")}</xsl:text></script></body></html></xsl:template></xsl:stylesheet>`;
}

async function countingServer() {
  const hits = [];
  const server = createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(200, { "Content-Type": "text/plain", "Access-Control-Allow-Origin": "*" }).end("ok");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, hits, close: () => new Promise((r) => server.close(r)) };
}

const frameScript = (driver, body) =>
  driver.executeScript(`const f = document.querySelector(${JSON.stringify(FRAME)}); const doc = f && f.contentDocument; ${body}`);

// How long a trivial script round trip takes: the window's answer time.
async function answerTime(driver) {
  const start = Date.now();
  await driver.executeScript("return 1");
  return Date.now() - start;
}

const clickButton = (driver, name) =>
  driver.executeScript(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(name)}).click()`);

async function selectTab(driver, text) {
  await driver.executeScript(`[...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.includes(${JSON.stringify(text)})).click()`);
}

// Decodes every QR code on the X screen. A 140-pixel code of this density has modules of about
// two pixels, finer than zbar reads: the picture is enlarged three times, pixel for pixel, first.
function qrCodesOnScreen(name) {
  const file = screenshot(name);
  const large = file.replace(/\.png$/, "-x3.png");
  spawnSync("convert", [file, "-filter", "point", "-resize", "300%", large]);
  const result = spawnSync("zbarimg", ["--raw", "-q", "-Sdisable", "-Sqrcode.enable", large], { encoding: "utf8" });
  return result.stdout;
}

// A viewer started on an invoice (`number`) whose stylesheet never ends, its tab open.
async function viewerOnEndless(name, number) {
  const file = path.join(work, name);
  writeFileSync(file, invoiceWith(ENDLESS, number));
  const viewer = await startViewer({ args: [file] });
  running.push(viewer);
  await waitForTab(viewer.driver, number);
  return viewer;
}

describe("official page, bounded", () => {
  test("an endless stylesheet fails in its own tab; the window and the next document work meanwhile", async () => {
    const viewer = await viewerOnEndless("endless.xml", "TST2025000000013");
    const { driver, home } = viewer;
    await driver.wait(until.elementLocated(By.css(".official-loading")), WAIT, "no loading state");

    const corpusNumber = "TST2025000000003";
    assert.equal(runSecondCopy(home, [path.join(fixturesDir, "invoice-signed.xml")]).status, 0);
    await waitForTab(driver, corpusNumber);
    assert.ok((await answerTime(driver)) < 5000, "the window answers within 5 s");
    await driver.wait(async () => String(await frameScript(driver, "return doc && doc.body ? doc.body.innerText : ''")).includes(corpusNumber), WAIT, "the second document's page");
    await clickButton(driver, "Detaylı");
    await driver.wait(until.elementLocated(By.css("[data-testid=\"detailed-view\"]")), WAIT, "the second document's detailed view");
    assert.ok((await answerTime(driver)) < 5000);

    await selectTab(driver, "TST2025000000013");
    await clickButton(driver, "Resmi");
    // The view may be drawn again while we read it, so it is read by script, never through a held element.
    const message = await driver.wait(
      () => driver.executeScript("const e = document.querySelector('.official-error .official-error-message'); return e && e.offsetParent !== null ? e.textContent : null"),
      WAIT, "no error for the endless stylesheet");
    assert.match(message, /sınırı aşıldı|limit|recursion/, message);
    screenshot("bounded-endless-error");
    await clickButton(driver, "Detaylı");
    await driver.wait(() => driver.executeScript("return document.querySelector('.official-error') === null"), WAIT, "Detaylı did not switch");
    await viewer.stop();
  });

  // The transform helpers of a viewer's home with the CPU time each has used, in clock ticks.
  const helpers = (home) =>
    processesOf(home)
      .filter(({ name }) => name === "telvaro-ebelge-")
      .map(({ pid }) => {
        try {
          const fields = readFileSync(`/proc/${pid}/stat`, "latin1").split(") ")[1].split(" ");
          return { pid, state: fields[0], ticks: Number(fields[11]) + Number(fields[12]) };
        } catch {
          return { pid, state: "gone", ticks: 0 };
        }
      });

  test("closing the tab of an endless stylesheet ends its transform at once; the next page is made", async () => {
    const viewer = await viewerOnEndless("endless-closed.xml", "TST2025000000016");
    const { driver, home } = viewer;
    // Its helper is busy: half a second of CPU time used and still running.
    let busy;
    await driver.wait(async () => (busy = helpers(home).find((h) => h.ticks >= 50 && h.state === "R")) !== undefined, WAIT, "no busy helper");
    await driver.executeScript("document.querySelector('[aria-label=\"Sekmeyi kapat\"]').click()");
    // Without the cancel it would run on to its CPU time limit (10 s) or its step budget, and a
    // helper that failed at its step budget is kept alive for the next page.
    const deadline = Date.now() + 3000;
    while (Date.now() < deadline && helpers(home).some((h) => h.pid === busy.pid && h.state !== "Z")) await sleep(50);
    assert.ok(!helpers(home).some((h) => h.pid === busy.pid && h.state !== "Z"), `helper ${busy.pid} still runs after its tab closed`);

    assert.equal(runSecondCopy(home, [path.join(fixturesDir, "invoice-signed.xml")]).status, 0);
    await waitForTab(driver, "TST2025000000003");
    await driver.wait(async () => String(await frameScript(driver, "return doc && doc.body ? doc.body.innerText : ''")).includes("TST2025000000003"), WAIT, "the next document's page");
    await viewer.stop();
  });

  const QR_PAGES = [
    { number: "YCO2024000000002", file: "invoice-temel-iade-xslt-signed-YCO2024000000002.xml", holds: ['"ettn": "3D8ADFE4-A974-421E-BE45-06F156F36288"', '"no": "YCO2024000000002"', '"odenecek": "1415.73"', '"vergidahil": "1415.73"'] },
    { number: "KYI2025000001098", file: "despatch-temel-sevk-xslt-signed-KYI2025000001098.xml", holds: ['"ettn":"8276dfc4-deb6-462a-abd5-58dff1704254"', '"no":"KYI2025000001098"', '"vkntckn":"9310306240"'] },
  ];
  for (const { number, file, holds } of QR_PAGES) {
    test(`the QR code the issuer's script draws on ${number} shows and decodes`, { skip: noCorpus }, async () => {
      const viewer = await startViewer({ args: [path.join(corpusDir, file)] });
      running.push(viewer);
      const { driver } = viewer;
      // The settled page: the drawing is an image with a data address, or the same modules drawn sharp
      // once they decode for certain; the frame runs no script.
      await driver.wait(async () => (await frameScript(driver, "return doc ? [...doc.querySelectorAll('#qrcode img')].filter((i) => i.src.startsWith('data:image/png') && i.naturalWidth > 0).length + doc.querySelectorAll('#qrcode svg path').length : 0")) > 0, WAIT, "no QR image in the page");
      const frame = await driver.findElement(By.css(FRAME));
      assert.equal(await frame.getAttribute("sandbox"), "allow-same-origin");
      await frameScript(driver, "doc.getElementById('qrcode').scrollIntoView({ block: 'center' })");
      await sleep(800);
      const decoded = qrCodesOnScreen(`bounded-qr-${number}`);
      for (const part of holds) assert.ok(decoded.includes(part), `${part} in ${decoded}`);
      // Search still works on the settled page.
      await driver.executeScript("document.dispatchEvent(new Event('open-search'))");
      const input = await driver.wait(until.elementLocated(By.css(".search-bar-input")), WAIT);
      await input.sendKeys(number);
      await driver.wait(async () => (await frameScript(driver, "return doc.querySelectorAll('mark.search-highlight').length")) > 0, WAIT, "search found nothing");
      await viewer.stop();
    });
  }

  test("a hostile page script reaches neither the window nor the network, and an endless one is cut off", async () => {
    const server = await countingServer();
    try {
      const calm = path.join(work, "hostile.xml");
      const looping = path.join(work, "hostile-loop.xml");
      writeFileSync(calm, invoiceWith(hostilePage(server.url, false), "TST2025000000014"));
      writeFileSync(looping, invoiceWith(hostilePage(server.url, true), "TST2025000000015"));
      const viewer = await startViewer({ args: [calm] });
      running.push(viewer);
      const { driver, home } = viewer;
      const title = await driver.getTitle();

      // Settled: the script ran once, away from the window, and everything it tried failed.
      await driver.wait(async () => (await frameScript(driver, "return doc && doc.body ? doc.body.getAttribute('data-script-ran') : null")) === "yes", WAIT, "the page was not settled");
      const seen = await frameScript(driver, "return ['data-bridge', 'data-parent'].map((a) => doc.body.getAttribute(a))");
      assert.deepEqual(seen, ["none", "own"]);
      assert.equal(await frameScript(driver, "return doc.querySelectorAll('h1').length"), 1);

      assert.equal(runSecondCopy(home, [looping]).status, 0);
      await waitForTab(driver, "TST2025000000015");
      assert.ok((await answerTime(driver)) < 5000, "the window answers while the page loops");
      // Cut off after its time: the page shows, without what its script did.
      await driver.wait(async () => String(await frameScript(driver, "return doc && doc.body ? doc.body.innerText : ''")).includes("TST2025000000015"), WAIT, "the looping page did not show");
      assert.equal(await frameScript(driver, "return doc.body.getAttribute('data-script-ran')"), null);
      assert.ok((await answerTime(driver)) < 5000);

      await sleep(1000);
      assert.deepEqual(server.hits, [], "nothing reached the local server");
      assert.equal(await driver.getTitle(), title);
      assert.ok(String(await driver.getCurrentUrl()).startsWith("app://"), "the window stayed on its page");
      assert.equal(await driver.executeScript("return document.querySelectorAll('#root [role=\"tab\"]').length"), 2);
      screenshot("bounded-hostile");
      await viewer.stop();
    } finally {
      await server.close();
    }
  });
});
