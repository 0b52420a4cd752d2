// The official page against the document's data in the real window: an invoice whose stylesheet
// puts another payable amount in its QR code gets the red mark in the official toolbar, naming
// both figures; the same invoice with a truthful stylesheet gets none; the script-drawn QR code
// is drawn sharp (vector modules) in the frame. The invoices are written by
// build/tests/ebelge_layout_fixtures. Run by scripts/ci/40-desktop-e2e.sh.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { rmSync } from "node:fs";
import { By, WAIT, freshly, repoRoot, screenshot, sleep, until, useViewers } from "./harness.mjs";

const FRAME = 'iframe[title="e-Belge Resmi Görünüm"]';
const folder = mkdtempSync(path.join(os.tmpdir(), "telvaro-layout-"));
const made = spawnSync(path.join(repoRoot, "build/tests/ebelge_layout_fixtures"), [folder], { encoding: "utf8" });
after(() => rmSync(folder, { recursive: true, force: true }));

const start = useViewers();
const inFrame = (driver, body) =>
  driver.executeScript(`const doc = document.querySelector(${JSON.stringify(FRAME)}).contentDocument; ${body}`);

// Opens the invoice, waits for its page with the QR code drawn sharp, and gives the mark's text.
async function officialMark(name) {
  assert.equal(made.status, 0, made.stderr);
  const { driver } = await start({ args: [path.join(folder, `${name}.xml`)] });
  await driver.wait(until.elementLocated(By.css(FRAME)), WAIT);
  await driver.wait(async () => (await inFrame(driver, "return doc && doc.querySelectorAll('svg[data-telvaro-qr]').length")) === 1, WAIT, "the QR code was not drawn sharp");
  // The check answers after the settled page: give it a moment, then read the toolbar.
  await sleep(1500);
  const mark = await driver.executeScript("const m = document.querySelector('[data-testid=layout-mark]'); return m ? [m.className, m.textContent] : null");
  return { driver, mark };
}

describe("layout mark in the official toolbar", () => {
  test("the altered QR code's page gets the red mark naming both figures", async () => {
    const { driver, mark } = await officialMark("layout-altered-payable");
    assert.ok(mark, "no mark");
    assert.match(mark[0], /layout-mark-error/);
    assert.match(mark[1], /Sayfa veriyle uyuşmuyor/);
    assert.match(mark[1], /Karekoddaki ödenecek tutar 1\.515,73 TRY, belgede 1\.415,73 TRY/);
    // Opened, as the user reads it.
    await driver.executeScript("document.querySelector('[data-testid=layout-mark] summary').click()");
    await sleep(500);
    screenshot("layout-mark-altered");

    // The same finding joins the document's checks: the badge counts it, the "Denetim" card and
    // the tab's mark carry it.
    const badge = await driver.executeScript("return document.querySelector('[data-testid=checks-badge]').textContent");
    assert.match(badge, /Denetim: 1 hata/);
    assert.ok(await driver.executeScript("return !!document.querySelector('[role=tab] [data-testid=checks-mark]')"), "no mark in the tab");
    await freshly(async () => (await driver.findElement(By.xpath("//button[normalize-space()='Detaylı']"))).click());
    const row = await driver.wait(until.elementLocated(By.css('[data-testid="checks-card"] [data-rule="QrPayable"]')), WAIT, "not in the card");
    const text = await row.getText();
    assert.match(text, /Görünüm/);
    assert.match(text, /Karekoddaki ödenecek tutar 1\.515,73 TRY, belgede 1\.415,73 TRY/);
    await driver.executeScript(`document.querySelector('[data-testid="checks-card"]').scrollIntoView()`);
    await sleep(500);
    screenshot("layout-in-checks-card");
  });

  test("the truthful page gets no mark", async () => {
    const { mark } = await officialMark("layout-truthful");
    assert.equal(mark, null);
    screenshot("layout-mark-truthful");
  });
});
