// Promotions in the browser: the call-to-action cards across a reload, close controls that open
// nothing, a corrupt dismissal store, and (with TELVARO_SCREENSHOTS=1) pictures of the empty
// state with the carousel and of the detailed view with the insight panel.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import path from "node:path";
import { fixture, screenshotDir, startHarness, type Harness } from "./harness";

// An invoice without an embedded stylesheet, so it opens in the detailed view.
const INVOICE = fixture("invoice-withholding.xml");
const STORE_KEY = "telvaro-cta-dismissed";
const SITE = "https://www.telvaro.example/";

const card = (id: string) => `[data-cta-id="${id}"]`;
const closeOf = (selector: string) => `${selector} button[aria-label="Kapat"]`;

describe("promotions", () => {
  let h: Harness;
  beforeAll(async () => {
    h = await startHarness();
  });
  afterAll(async () => {
    await h?.close();
  });
  // Each case starts from a fresh page with an empty dismissal store and no opened addresses.
  beforeEach(async () => {
    const page = await h.openApp({ width: 1400, height: 900 });
    await page.evaluate(() => localStorage.clear());
    h.openedUrls.length = 0;
  });

  async function openInvoice() {
    await h.emitOpenFiles([INVOICE]);
    await h.page.locator(card("telvaro-painkiller-doc")).waitFor();
  }
  const count = (selector: string) => h.page.locator(selector).count();
  const storedIds = () =>
    h.page.evaluate((key) => Object.keys(JSON.parse(localStorage.getItem(key) ?? "{}")), STORE_KEY);

  it("keeps a dismissed header card away after a reload; the other cards stay", async () => {
    await h.openApp({ width: 1400, height: 900 });
    await openInvoice();
    expect(await count(card("telvaro-header"))).toBe(1);
    expect(await count(card("telvaro-link"))).toBe(1);

    await h.page.locator(closeOf(card("telvaro-header"))).click();
    expect(await count(card("telvaro-header"))).toBe(0);
    expect(await count(card("telvaro-link"))).toBe(1);
    expect(await count(card("telvaro-painkiller-doc"))).toBe(1);
    expect(await storedIds()).toEqual(["telvaro-header"]);

    await h.openApp({ width: 1400, height: 900 }); // a fresh load of the page, same profile
    await openInvoice();
    expect(await count(card("telvaro-header"))).toBe(0);
    expect(await count(card("telvaro-link"))).toBe(1);
    expect(await count(card("telvaro-painkiller-doc"))).toBe(1);
    expect(h.openedUrls).toEqual([]);
  });

  it("opens nothing from a close control, and the maker's site through the host from a card", async () => {
    const page = await h.openApp({ width: 1400, height: 900 });
    await openInvoice();
    const popups: string[] = [];
    h.context.on("page", (p) => popups.push(p.url()));

    await page.locator(card("telvaro-painkiller-doc")).hover();
    await page.locator(closeOf(card("telvaro-painkiller-doc"))).click();
    await page.locator(".insight-panel").hover();
    await page.locator(closeOf(".insight-panel")).click();
    await page.locator(closeOf(card("telvaro-link"))).click();
    expect(await count(card("telvaro-painkiller-doc"))).toBe(0);
    expect(await count(".insight-panel")).toBe(0);
    expect(await count(card("telvaro-link"))).toBe(0);
    expect((await storedIds()).sort()).toEqual(["ai-suggestion-sidebar", "telvaro-link", "telvaro-painkiller-doc"]);
    expect(h.openedUrls).toEqual([]);

    await page.locator(card("telvaro-header")).getByRole("button", { name: /Keşfedin/ }).click();
    await expect.poll(() => h.openedUrls).toEqual([SITE]);
    expect(popups).toEqual([]); // the host opened it; no window of the page's own
  });

  it("shows every card over a corrupt store and replaces the value on the next dismissal", async () => {
    const page = await h.openApp({ width: 1400, height: 900 });
    await page.evaluate((key) => localStorage.setItem(key, "[not an object"), STORE_KEY);
    await h.openApp({ width: 1400, height: 900 });
    await openInvoice();
    for (const id of ["telvaro-header", "telvaro-link", "telvaro-painkiller-doc"]) expect(await count(card(id))).toBe(1);
    expect(await count(".insight-panel")).toBe(1);

    await h.page.locator(closeOf(card("telvaro-link"))).click();
    const stored = await h.page.evaluate((key) => JSON.parse(localStorage.getItem(key)!), STORE_KEY);
    expect(Object.keys(stored)).toEqual(["telvaro-link"]);
    expect(typeof stored["telvaro-link"]).toBe("number");
  });

  it.skipIf(!process.env.TELVARO_SCREENSHOTS)("screenshots of the carousel and the insight panel", async () => {
    const page = await h.openApp({ width: 1440, height: 900 });
    await page.locator(".showcase .tr-map").waitFor();
    await page.waitForTimeout(7_000); // the province map half filled, the figures counted up
    await h.screenshot("promo-empty-carousel");
    await page.locator(".showcase__dot").nth(2).click();
    await page.waitForTimeout(6_500); // the answer in, the chat scrolled
    await page.locator(".showcase").screenshot({ path: path.join(screenshotDir, "promo-carousel-ai.png") });

    await openInvoice();
    await page.locator(".insight-panel").waitFor();
    await h.screenshot("promo-detailed-insight");
    await page.locator(".insight-panel").screenshot({ path: path.join(screenshotDir, "promo-insight-panel.png") });
    await page.locator(card("telvaro-painkiller-doc")).scrollIntoViewIfNeeded();
    await page.locator(card("telvaro-painkiller-doc")).hover();
    await h.screenshot("promo-detailed-end-card");
  });
});
