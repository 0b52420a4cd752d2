// The signature verdict in the real viewer window: a signed corpus invoice and a copy of it with
// one digit of the payable amount changed. Each shows its seal in the tab and above the official
// page, and its badge in the detailed view's signature card.
// Run by scripts/ci/40-desktop-e2e.sh (xvfb-run -a, GSETTINGS_BACKEND=memory).
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { By, WAIT, corpusDir, freshly, runSecondCopy, screenshot, sleep, startViewer, until, waitForTab } from "./harness.mjs";

const number = "E102022000000457";
const invoice = path.join(corpusDir, `invoice-temel-satis-xslt-signed-${number}.xml`);

const running = [];
after(async () => {
  for (const viewer of running) await viewer.stop();
});

const seals = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll('[role="tab"]')].map((tab) => {
    const seal = tab.querySelector('[data-testid="signature-seal"]');
    return seal ? seal.dataset.tone : null;
  })`);
const toolbarSeal = (driver) =>
  driver.executeScript(`const s = document.querySelector('.view-toolbar [data-testid="signature-seal"]');
    return s ? [s.dataset.tone, s.textContent] : null`);

async function showDetailed(driver) {
  await freshly(async () => (await driver.findElement(By.xpath("//button[normalize-space()='Detaylı']"))).click());
  return driver.wait(until.elementLocated(By.css('[data-testid="signature-verdict"]')), WAIT, "no verdict in the card");
}

describe("signature verdict in the window", { skip: !existsSync(invoice) && `no corpus at ${corpusDir}` }, () => {
  test("an intact signed invoice reads valid, a changed copy reads changed, in the tab, the toolbar and the card", async () => {
    const dir = mkdtempSync(path.join(tmpdir(), "ebelge-sig-"));
    const changed = path.join(dir, `degistirilmis-${number}.xml`);
    const text = readFileSync(invoice, "utf8");
    const at = text.indexOf(">", text.indexOf("<cbc:PayableAmount")) + 1;
    writeFileSync(changed, text.slice(0, at) + (text[at] === "9" ? "1" : "9") + text.slice(at + 1));

    const viewer = await startViewer({ args: [invoice] });
    running.push(viewer);
    const { driver, home } = viewer;
    await waitForTab(driver, number);
    // A batch of its own, so the copy (same UUID) is not folded into the original's tab.
    assert.equal(runSecondCopy(home, [changed]).status, 0);
    await driver.wait(async () => {
      const tones = await seals(driver);
      return tones.length === 2 && tones.every((t) => t === "green" || t === "red");
    }, WAIT, "the tabs' seals did not arrive");
    assert.deepEqual(await seals(driver), ["green", "red"]);

    // The changed copy is active (opened last): its official page carries the red seal above it.
    await driver.wait(until.elementLocated(By.css('iframe[title="e-Belge Resmi Görünüm"]')), WAIT);
    assert.deepEqual(await toolbarSeal(driver), ["red", "Değiştirilmiş"]);
    await sleep(1000);
    screenshot("signature-changed-official");

    await showDetailed(driver);
    const [tone, cardText] = await driver.executeScript(
      `const card = document.querySelector('[data-testid="signature-verdict"]'); return [card.dataset.tone, card.textContent]`);
    assert.equal(tone, "red");
    assert.match(cardText, /Belge imzadan sonra değiştirilmiş/);
    assert.match(cardText, /Eşleşmeyen: belge içeriği/);
    await driver.executeScript(`document.querySelector('[data-testid="signature-card"]').scrollIntoView()`);
    await sleep(800);
    screenshot("signature-changed-detailed");

    // The intact original.
    await freshly(() => driver.findElements(By.css('[role="tab"]')).then((tabs) => tabs[0].click()));
    await driver.wait(
      until.elementLocated(By.css('[data-testid="signature-verdict"][data-tone="green"]')), WAIT, "no green verdict");
    const intactText = await driver.executeScript(
      `return document.querySelector('[data-testid="signature-verdict"][data-tone="green"]').textContent`);
    assert.match(intactText, /İmza geçerli/);
    // Debian's store holds no mali mühür root; the document carries only the signer's certificate.
    assert.match(intactText, /Sertifika zinciri tamamlanamadı/);
    assert.match(intactText, /telvaro-ebelge\/trust/);
    assert.deepEqual(await toolbarSeal(driver), ["green", "İmza geçerli"]);
    await driver.executeScript(`document.querySelector('[data-testid="signature-card"]').scrollIntoView()`);
    await sleep(800);
    screenshot("signature-valid-detailed");
  });
});
