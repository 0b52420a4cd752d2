// Tab titles in the real window: ten invoices with 16-character numbers, each tab showing its
// number whole, or cut in the middle with the prefix and the last four digits in view, with the
// whole number and the path in its tooltip. Screenshots land in build/desktop-screenshots/.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { WAIT, fixturesDir, screenshot, sleep, tabTitles, useViewers } from "./harness.mjs";

// The signed invoice with its number changed: the seal turns red (the signature no longer holds)
// and the amount shows, so each tab carries everything a tab can carry beside its title.
const source = readFileSync(path.join(fixturesDir, "invoice-signed.xml"), "utf8");
const NUMBERS = [
  "KYI2025000000123", "KYI2025000000124", "MUH2022000008765", "MUH2022000008766", "GIB2025000104599",
  "ABC2024123456789", "EAR2023000000042", "WWW2025999999999", "MMM2025888888888", "TST2025000000010",
];
const dir = mkdtempSync(path.join(tmpdir(), "telvaro-tabs-"));
const files = NUMBERS.map((number, i) => {
  const file = path.join(dir, `fatura-${i + 1}.xml`);
  // A document of its own: a batch folds repeats of one document (same UUID) into one tab.
  const uuid = `a1b2c3d4-e5f6-4a7b-8c9d-${String(i).padStart(12, "0")}`;
  writeFileSync(file, source.replaceAll("TST2025000000003", number).replace("a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d", uuid));
  return file;
});
after(() => rmSync(dir, { recursive: true, force: true }));

const start = useViewers();

// What each drawn tab shows: its title, whether the title's box holds all of it, its tooltip.
const drawnTabs = `return [...document.querySelectorAll('[role="tab"]')].map((tab) => {
  const title = tab.querySelector(".tab-title");
  const strip = document.querySelector(".tab-scroller").getBoundingClientRect();
  // The title is what must come into view whole; the seal, marks and amount beside it may not.
  const box = title.getBoundingClientRect();
  return {
    id: tab.dataset.id, title: title.textContent, tooltip: tab.title,
    sealed: !!tab.querySelector('[data-testid="signature-seal"]'),
    clipped: title.scrollWidth > title.clientWidth + 0.5,
    inView: box.left >= strip.left - 0.5 && box.right <= strip.right + 0.5,
  };
});`;

describe("tab titles", () => {
  test("ten tabs of 16-character numbers each show the number whole or middle-cut, last four digits in view", async () => {
    const { driver, stop } = await start({ args: files });
    const count = () => driver.executeScript(`return document.querySelector(".tab-strip-count")?.textContent?.trim() ?? ""`);
    await driver.wait(async () => (await tabTitles(driver)).length > 0 && (await count()) === "10", WAIT)
      .catch(async (error) => {
        screenshot("tab-titles-not-open");
        throw new Error(`the ten tabs did not open: count ${await count()}, tabs ${JSON.stringify(await tabTitles(driver))}`, { cause: error });
      });
    // Every drawn document read and its seal drawn before the titles are judged.
    await driver.wait(async () => {
      const tabs = await driver.executeScript(`return [...document.querySelectorAll('[role="tab"]')]
        .map((t) => t.dataset.status === "parsed" && !!t.querySelector('[data-testid="signature-seal"]'))`);
      return tabs.length > 0 && tabs.every(Boolean);
    }, WAIT, "the tabs did not finish loading");

    // The strip ends on the last tab opened: back to its start, then through it stretch by stretch.
    const press = (label) => driver.executeScript(`const b = document.querySelector('[aria-label="${label}"]'); if (!b || b.disabled) return false; b.click(); return true;`);
    for (let i = 0; i < 20 && (await press("Sola kaydır")); i++) await sleep(100);
    const seen = new Map();
    for (let shot = 0; shot < 12; shot++) {
      await sleep(500);
      for (const tab of await driver.executeScript(drawnTabs)) if (tab.inView) seen.set(tab.id, tab);
      screenshot(`tab-titles-${shot + 1}`);
      if (!(await press("Sağa kaydır"))) break;
    }

    assert.equal(seen.size, NUMBERS.length, "every tab came into view");
    for (const tab of seen.values()) {
      const number = NUMBERS.find((n) => tab.tooltip.startsWith(`${n}\n`));
      assert.ok(number, `tooltip names a number: ${JSON.stringify(tab.tooltip)}`);
      assert.ok(tab.tooltip.endsWith(`${dir}/fatura-${NUMBERS.indexOf(number) + 1}.xml`), `tooltip names the path: ${tab.tooltip}`);
      assert.ok(tab.sealed, `${tab.title} carries its seal`);
      assert.equal(tab.clipped, false, `the title ${tab.title} is drawn whole in its box`);
      if (tab.title !== number) {
        assert.match(tab.title, /…/, `${tab.title} is the number or a middle cut of it`);
        assert.ok(tab.title.startsWith(number.slice(0, 3)) && tab.title.endsWith(number.slice(-4)), `${tab.title} keeps the prefix and last four of ${number}`);
      }
    }
    // At the window's width there is room for the whole number in every tab.
    assert.deepEqual([...seen.values()].map((t) => t.title).sort(), [...NUMBERS].sort());
    await stop();
  });
});
