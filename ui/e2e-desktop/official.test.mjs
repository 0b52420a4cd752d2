// The official view in the real viewer window (WebKitGTK): an invoice shows in its own
// layout inside the sandboxed frame, Ctrl+F pressed with the focus in the frame opens our
// search bar, and the search highlights the frame's page and clears it again; behind "Detaylı"
// the page stays loaded, hidden from view and from the detailed view's search.
// Run by scripts/ci/40-desktop-e2e.sh (xvfb-run -a, GSETTINGS_BACKEND=memory).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import path from "node:path";
import { describe, test } from "node:test";
import { By, WAIT, fixturesDir, freshly, screenshot, sleep, until, useViewers } from "./harness.mjs";

// The project's invoice with its own stylesheet (Turkish letters in it).
const invoiceNumber = "TST2025000000001";
const invoice = path.join(fixturesDir, "invoice-stylesheet.xml");
const FRAME = 'iframe[title="e-Belge Resmi Görünüm"]';

// Every test stops what it started, whether it passes or fails.
const start = useViewers();

// Runs in the interface over the frame's document, as the interface's own search does.
const inFrame = (driver, body) =>
  driver.executeScript(`const doc = document.querySelector(${JSON.stringify(FRAME)}).contentDocument; ${body}`);

describe("official view in the window", () => {
  test("shows the invoice in its frame; Ctrl+F in the frame opens the search, which marks the page", async () => {
    const { driver } = await start({ args: [invoice] });
    const frame = await driver.wait(until.elementLocated(By.css(FRAME)), WAIT);
    await driver.wait(until.elementIsVisible(frame), WAIT);

    // The issuer's page, wrapped and readable by the interface (same origin, no scripts).
    await driver.wait(async () => String(await inFrame(driver, "return doc && doc.body ? doc.body.innerText : ''")).includes(invoiceNumber), WAIT, "the page did not show the invoice number");
    assert.match(await inFrame(driver, "return doc.body.innerText"), /Şişli Ağaç İğne Işık Çözüm/);
    assert.equal(await inFrame(driver, "return doc.body.firstElementChild.className"), "tv-center");
    assert.equal(await inFrame(driver, "return !!doc.getElementById('search-highlight-styles')"), true);
    assert.equal(await frame.getAttribute("sandbox"), "allow-same-origin");
    // The caption's text, shown in upper case by the style sheet.
    assert.deepEqual(
      await driver.executeScript("const c = document.querySelector('.official-caption'); return [c.textContent, getComputedStyle(c).textTransform]"),
      ["Resmi Görünüm · UBL-TR 2.1", "uppercase"],
    );
    await sleep(1000);
    screenshot("official-view");

    // A real click into the frame and a real Ctrl+F, through GTK.
    const box = await frame.getRect();
    const window = spawnSync("xdotool", ["search", "--onlyvisible", "--name", "Telvaro e-Belge"], { encoding: "utf8" }).stdout.trim().split("\n")[0];
    spawnSync("xdotool", ["mousemove", "--window", window, String(Math.round(box.x + box.width / 2)), String(Math.round(box.y + 300))]);
    spawnSync("xdotool", ["click", "1"]);
    await driver.wait(async () => (await driver.executeScript("return document.activeElement && document.activeElement.localName")) === "iframe", WAIT, "the frame did not take the focus");
    spawnSync("xdotool", ["key", "ctrl+f"]);
    const input = await driver.wait(until.elementLocated(By.css(".search-bar-input")), WAIT, "no search bar");
    await driver.wait(async () => (await driver.executeScript("return document.activeElement && document.activeElement.className")) === "search-bar-input", WAIT);

    await input.sendKeys("fatura");
    await driver.wait(async () => (await inFrame(driver, "return doc.querySelectorAll('mark.search-highlight').length")) > 0, WAIT, "nothing marked");
    const marked = await inFrame(driver, "return [...doc.querySelectorAll('mark')].map((m) => m.textContent.toLowerCase())");
    assert.ok(marked.every((text) => text === "fatura"), JSON.stringify(marked));
    assert.equal(await inFrame(driver, "return doc.querySelectorAll('mark.search-highlight-current').length"), 1);
    assert.equal(await freshly(() => driver.findElement(By.css(".search-bar-counter")).getText()), `1 / ${marked.length}`);
    await sleep(800);
    screenshot("official-search-marked");

    spawnSync("xdotool", ["key", "Escape"]);
    await driver.wait(async () => (await driver.findElements(By.css(".search-bar-input"))).length === 0, WAIT, "the bar stayed open");
    assert.equal(await inFrame(driver, "return doc.querySelectorAll('mark').length"), 0);
  });

  test("behind Detaylı the page stays loaded and hidden; Resmi shows it again, and each view's search covers only itself", async () => {
    const { driver } = await start({ args: [invoice] });
    await driver.wait(until.elementLocated(By.css(FRAME)), WAIT);
    await driver.wait(async () => String(await inFrame(driver, "return doc && doc.body ? doc.body.innerText : ''")).includes(invoiceNumber), WAIT, "the page did not show the invoice number");
    const click = (label) => driver.executeScript(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === ${JSON.stringify(label)}).click()`);
    const search = async (text) => {
      await driver.executeScript("document.dispatchEvent(new Event('open-search'))");
      await (await driver.wait(until.elementLocated(By.css(".search-bar-input")), WAIT, "no search bar")).sendKeys(text);
    };
    const frameMarks = () => inFrame(driver, "return doc.querySelectorAll('mark').length");
    const shown = () => driver.executeScript(`return getComputedStyle(document.querySelector(${JSON.stringify(FRAME)})).visibility`);

    await search("fatura");
    await driver.wait(async () => (await frameMarks()) > 0, WAIT, "nothing marked");
    await inFrame(driver, "doc.documentElement.dataset.kept = 'yes'");

    await click("Detaylı");
    await driver.wait(until.elementLocated(By.css('[data-testid="detailed-view"]')), WAIT);
    assert.equal(await shown(), "hidden");
    assert.equal(await driver.executeScript(`return !!document.querySelector(${JSON.stringify(FRAME)}).closest('[inert]')`), true);
    assert.equal(await frameMarks(), 0, "the hidden page kept its marks");
    // The detailed view's search marks its own texts, never the hidden page.
    await search(invoiceNumber);
    await driver.wait(async () => (await driver.executeScript("return document.querySelectorAll('[data-testid=\"detailed-view\"] mark.search-highlight, [data-testid=\"detailed-view\"] mark.search-highlight-current').length")) > 0, WAIT, "the detailed search marked nothing");
    assert.equal(await frameMarks(), 0);
    assert.equal((await driver.findElements(By.css(".search-bar-input"))).length, 1);

    await click("Resmi");
    await driver.wait(async () => (await shown()) === "visible", WAIT, "the page did not show again");
    assert.equal(await inFrame(driver, "return doc.documentElement.dataset.kept"), "yes", "the page was loaded again");
    assert.equal((await driver.findElements(By.css(FRAME))).length, 1);
    assert.equal((await driver.findElements(By.css(".search-bar-input"))).length, 0);
    await sleep(800);
    screenshot("official-after-detailed");
    await search("fatura");
    await driver.wait(async () => (await frameMarks()) > 0, WAIT, "the search found nothing on the page shown again");
  });
});
