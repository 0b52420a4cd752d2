// The official view in the real viewer window (WebKitGTK): an invoice shows in its own
// layout inside the sandboxed frame, Ctrl+F pressed with the focus in the frame opens our
// search bar, and the search highlights the frame's page and clears it again.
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
});
