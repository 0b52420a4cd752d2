// The kinds beyond invoices and despatch advices in the real viewer window: an e-Müstahsil receipt
// (CreditNote), a receipt advice and an application response open side by side, each in its own
// detailed layout; the e-MM also in its issuer's stylesheet. Screenshots of the three layouts.
// Run by scripts/ci/40-desktop-e2e.sh (xvfb-run -a, GSETTINGS_BACKEND=memory).
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";
import { By, WAIT, corpusDir, freshly, screenshot, sleep, startViewer, until, waitForTab } from "./harness.mjs";

const kinds = path.join(corpusDir, "more-kinds");
const EMM = { number: "MUH2022000086470", file: path.join(kinds, "creditnote-emm-earsivbelge-xslt-MUH2022000086470.xml") };
const RECEIPT = {
  number: "UG22020000000021",
  file: path.join(kinds, "receiptadvice-temelirsaliye-short-oversupply-xslt-UG22020000000021.xml"),
};
const RESPONSE = { number: "GIB2009000000002", file: path.join(kinds, "appresponse-red-ticarifatura-GIB2009000000002.xml") };
const FRAME = 'iframe[title="e-Belge Resmi Görünüm"]';

const haveCorpus = existsSync(kinds);
if (!haveCorpus) console.log(`# no corpus at ${kinds}: the new kinds are not tried in the window`);

const running = [];
after(async () => {
  for (const viewer of running) await viewer.stop();
});

const text = (driver, selector) =>
  driver.executeScript(`const e = document.querySelector(${JSON.stringify(selector)}); return e ? e.textContent : null`);

async function showTab(driver, number) {
  const tabPath = By.xpath(`//*[@role="tab"][.//*[contains(text(), "${number}")]]`);
  await freshly(async () => (await driver.findElement(tabPath)).click());
  await driver.wait(() => freshly(async () => (await driver.findElement(tabPath).getAttribute("aria-selected")) === "true"), WAIT);
}

// The view switch is shared by all tabs: press the wanted side when it is not pressed yet.
async function pressView(driver, label) {
  const buttonPath = By.xpath(`//button[normalize-space()="${label}"]`);
  await driver.wait(until.elementLocated(buttonPath), WAIT);
  await freshly(async () => {
    const button = await driver.findElement(buttonPath);
    if ((await button.getAttribute("aria-pressed")) !== "true") await button.click();
  });
}

async function showDetailed(driver, number) {
  await pressView(driver, "Detaylı");
  await driver.wait(async () => String(await text(driver, '[data-testid="heading-card"] .dv-heading__number')) === number, WAIT,
    `the detailed view did not show ${number}`);
}

async function scrollTo(driver, selector) {
  await driver.executeScript(`document.querySelector(${JSON.stringify(selector)}).scrollIntoView({ block: "center" })`);
  await sleep(500);
}

describe("new kinds in the window", { skip: !haveCorpus && "no corpus" }, () => {
  test("an e-MM, a receipt advice and an application response open, each in its own layout", async () => {
    const viewer = await startViewer({ args: [EMM.file, RECEIPT.file, RESPONSE.file] });
    running.push(viewer);
    const { driver } = viewer;
    for (const { number } of [EMM, RECEIPT, RESPONSE]) await waitForTab(driver, number);
    // The e-MM's tab carries its amount; the two answers have none.
    const tabs = await driver.executeScript(`return [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent)`);
    assert.ok(tabs.some((t) => t.includes(EMM.number) && t.includes("24,50 TRY")), JSON.stringify(tabs));
    // (its tab may carry the checks' mark after the number, but no amount)
    assert.ok(tabs.some((t) => t.startsWith(RESPONSE.number) && !/\d/.test(t.slice(RESPONSE.number.length))), JSON.stringify(tabs));

    // e-MM: the issuer's own page first (it carries a stylesheet), then ours.
    await showTab(driver, EMM.number);
    await pressView(driver, "Resmi");
    const frame = await driver.wait(until.elementLocated(By.css(FRAME)), WAIT);
    await driver.wait(until.elementIsVisible(frame), WAIT);
    await driver.wait(async () => String(await driver.executeScript(
      `const d = document.querySelector(${JSON.stringify(FRAME)}).contentDocument; return d && d.body ? d.body.innerText : ""`,
    )).includes(EMM.number), WAIT, "the e-MM's own page did not show its number");
    await sleep(800);
    screenshot("kinds-emm-official");
    await showDetailed(driver, EMM.number);
    assert.equal(await text(driver, ".status-type"), "UBL-TR 2.1 · Müstahsil Makbuzu");
    assert.equal(await text(driver, '[data-testid="payable-amount"]'), "24,50 TRY");
    assert.ok(String(await text(driver, '[data-testid="totals-card"]')).includes("Bağkur(SGK_PRIM) (%2)"));
    await sleep(800);
    screenshot("kinds-emm-detailed");
    await scrollTo(driver, '[data-testid="totals-card"]');
    screenshot("kinds-emm-detailed-totals");

    await showTab(driver, RECEIPT.number);
    await showDetailed(driver, RECEIPT.number);
    assert.equal(await text(driver, ".status-type"), "UBL-TR 2.1 · İrsaliye Yanıtı");
    assert.equal(await driver.executeScript(`return document.querySelectorAll('[data-testid="receipt-line"]').length`), 4);
    await sleep(800);
    screenshot("kinds-receiptadvice-detailed");
    await scrollTo(driver, '[data-testid="receipt-lines"]');
    screenshot("kinds-receiptadvice-detailed-lines");

    await showTab(driver, RESPONSE.number);
    // No stylesheet: the detailed view whatever the switch says.
    await driver.wait(async () => (await text(driver, '[data-testid="verdict"]')) === "RED", WAIT, "no RED verdict");
    assert.equal(await text(driver, ".status-type"), "UBL-TR 2.1 · Uygulama Yanıtı");
    const colour = await driver.executeScript(`return getComputedStyle(document.querySelector('.dv-verdict__code')).color`);
    assert.equal(colour, "rgb(194, 70, 44)"); // the theme's error red
    await sleep(800);
    screenshot("kinds-appresponse-detailed");
  });
});
