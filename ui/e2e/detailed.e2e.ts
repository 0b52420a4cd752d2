// The detailed view in Chromium, fed by the real host commands through `serve`: corpus invoices
// and a despatch advice, their numbers against the XML, and the search turning the lines table.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { readdirSync, readFileSync } from "node:fs";
import { corpus, corpusDir, startHarness, type Harness } from "./harness";
import { formatAmount, formatDate } from "../src/format";

const CNK = "invoice-ticari-satis-eur-CNK2025000000055.xml";
const RAN = "invoice-temel-satis-106lines-xslt-signed-RAN2024000000020.xml";
const BRK = "invoice-ticari-istisna-withholding-BRK2025000000052.xml";
const KYI = "despatch-temel-sevk-xslt-signed-KYI2025000001098.xml";

const poll = <T>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 30_000, interval: 50 });

// A value as the XML states it: the text of the first element of that name (after any prefix).
function xmlText(name: string, element: string): string | null {
  const m = new RegExp(`<(?:\\w+:)?${element}(?:\\s[^>]*)?>([^<]*)<`).exec(readFileSync(corpus(name), "utf8"));
  return m ? m[1].trim() : null;
}

// Every document opens straight in the detailed view: the page is told that no file carries a
// stylesheet (the switch from the official view is the toolbar's own concern and tested there).
function hideStylesheets() {
  const transport = (window as unknown as Record<string, { invoke: (cmd: string, args: unknown) => Promise<unknown> }>)
    .__TELVARO_TRANSPORT__;
  const invoke = transport.invoke;
  transport.invoke = (cmd, args) => (cmd === "extract_xslt" ? invoke(cmd, args).then(() => null) : invoke(cmd, args));
}

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
  await h.context.addInitScript(hideStylesheets);
});
afterAll(async () => {
  await h?.close();
});
beforeEach(async () => {
  await h.openApp({ width: 1200, height: 900 });
});

const view = () => h.page.getByTestId("detailed-view");

async function openDetailed(name: string) {
  await h.emitOpenFiles([corpus(name)]);
  const tab = h.page.getByRole("tab").last();
  await poll(() => tab.getAttribute("data-status")).toBe("parsed");
  await view().waitFor();
}

describe("detailed view against the host", () => {
  it("shows an EUR invoice's totals in Turkish form with the document currency", async () => {
    await openDetailed(CNK);
    const currency = xmlText(CNK, "DocumentCurrencyCode")!;
    expect(currency).toBe("EUR");
    expect(await h.page.getByTestId("payable-amount").textContent()).toBe(
      formatAmount(xmlText(CNK, "PayableAmount"), currency),
    );
    expect(await h.page.getByTestId("payable-amount").textContent()).toBe("366,44 EUR");
    const heading = h.page.getByTestId("heading-card");
    expect(await heading.locator(".dv-heading__number").textContent()).toBe("CNK2025000000055");
    expect(await heading.locator(".dv-heading__date").textContent()).toBe(formatDate(xmlText(CNK, "IssueDate")));
    expect(await heading.locator(".eb-badge").allTextContents()).toEqual(["Ticari Fatura", "Satis Faturasi", "UBL-TR 2.1", "EUR"]);
    const rows = await h.page.getByTestId("lines-table").locator("tbody tr").count();
    expect(rows).toBe(1);
    // every amount of the table carries the document currency
    const cells = await h.page.getByTestId("lines-table").locator("tbody td.dv-num").allTextContents();
    expect(cells.filter((c) => /\d,\d\d/.test(c)).every((c) => c.endsWith(" EUR"))).toBe(true);
  });

  it("shows withholding rows and the signature-less sidebar", async () => {
    await openDetailed(BRK);
    const labels = await h.page.getByTestId("totals-card").locator(".dv-totals__label").allTextContents();
    expect(labels[0]).toBe("Mal/Hizmet Toplamı");
    expect(labels.some((l) => l.startsWith("Tevkifat"))).toBe(true);
    expect(await h.page.getByTestId("signature-card").count()).toBe(0);
  });

  it("finds a code that is only on page 3 and turns the table there", async () => {
    await openDetailed(RAN);
    const pager = h.page.getByTestId("lines-pager");
    expect(await pager.locator(".dv-pager__info").textContent()).toBe("106 kalem · sayfa 1/3");
    expect(await h.page.getByTestId("lines-table").locator("tbody tr").count()).toBe(50);
    await h.page.keyboard.press("Control+f");
    const input = h.page.getByPlaceholder("Belge içinde ara…");
    await input.waitFor();
    await input.fill("2086976kl");
    await poll(() => pager.locator(".dv-pager__info").textContent()).toBe("106 kalem · sayfa 3/3");
    const current = h.page.locator("mark.search-highlight-current");
    expect(await current.getAttribute("data-match-id")).toMatch(/^3-line-102-/);
    expect(await h.page.locator(".search-bar-counter").textContent()).toMatch(/^1 \/ \d+$/);
    await poll(() => current.isVisible()).toBe(true);
    await input.press("Escape");
    expect(await h.page.locator("mark").count()).toBe(0);
  });

  it("shows a despatch advice with its own heading, parties and no money sections", async () => {
    await openDetailed(KYI);
    expect(await view().getAttribute("data-document-type")).toBe("DespatchAdvice");
    expect(await h.page.getByTestId("heading-card").locator(".eb-badge").allTextContents()).toEqual(["İrsaliye", "UBL-TR 2.1"]);
    expect(await h.page.getByTestId("heading-card").locator(".dv-heading__number").textContent()).toBe("KYI2025000001098");
    expect(await h.page.getByTestId("lines-table").count()).toBe(0);
    expect(await h.page.getByTestId("totals-card").count()).toBe(0);
    expect(await h.page.getByTestId("party-1-supplier").locator(".dv-party__title").textContent()).toBe("SATICI");
    expect(await h.page.getByTestId("signature-card").count()).toBe(1);
  });

  it("shows every corpus document with its number and payable amount", { timeout: 300_000 }, async () => {
    const names = [
      ...readdirSync(corpusDir),
      ...readdirSync(`${corpusDir}/more-kinds`).map((n) => `more-kinds/${n}`),
    ].filter((n) => n.endsWith(".xml"));
    for (const name of names) {
      await h.openApp({ width: 1200, height: 900 });
      await openDetailed(name);
      const number = await h.page.getByTestId("heading-card").locator(".dv-heading__number").textContent();
      expect(number, name).toBe(xmlText(name, "ID"));
      if (/<(?:\w+:)?(?:Invoice|CreditNote)[\s>]/.test(readFileSync(corpus(name), "utf8").slice(0, 600))) {
        const currency = xmlText(name, "DocumentCurrencyCode");
        expect(await h.page.getByTestId("payable-amount").textContent(), name).toBe(
          formatAmount(xmlText(name, "PayableAmount"), currency),
        );
      }
    }
  });
});

// Screenshots for a person to look at, in ui/screenshots/. Run with:
//   TELVARO_SCREENSHOTS=1 npx vitest run --project e2e e2e/detailed.e2e.ts
describe.skipIf(!process.env.TELVARO_SCREENSHOTS)("detailed view screenshots", () => {
  const shoot = async (name: string, file: string, width: number, height = 1000) => {
    await h.openApp({ width, height });
    await openDetailed(file);
    await h.page.evaluate(() => document.fonts.ready);
    await h.screenshot(name);
  };
  it("invoice at 1200 and 1400 px, despatch advice at 1400 px", { timeout: 300_000 }, async () => {
    await shoot("detailed-invoice-1200", RAN, 1200);
    await shoot("detailed-invoice-1400", RAN, 1400);
    await shoot("detailed-invoice-eur-1400", CNK, 1400);
    await shoot("detailed-withholding-1400", BRK, 1400);
    await shoot("detailed-despatch-1400", KYI, 1400);
    await shoot("detailed-emm-1400", "more-kinds/creditnote-emm-earsivbelge-xslt-MUH2022000086470.xml", 1400);
    await shoot("detailed-smm-1400", "invoice-earsivbelge-serbestmeslek-xslt-draft.xml", 1400);
    await shoot("detailed-receiptadvice-1400", "more-kinds/receiptadvice-temelirsaliye-short-oversupply-xslt-UG22020000000021.xml", 1400);
    await shoot("detailed-appresponse-1400", "more-kinds/appresponse-red-ticarifatura-GIB2009000000002.xml", 1400);
    // the search on page 3, its marks and the pager
    await shoot("detailed-search-1400", RAN, 1400);
    await h.page.keyboard.press("Control+f");
    await h.page.getByPlaceholder("Belge içinde ara…").fill("rot");
    for (let i = 0; i < 3; i++) await h.page.keyboard.press("Enter");
    await h.page.waitForTimeout(600);
    await h.screenshot("detailed-search-1400");
  });
});
