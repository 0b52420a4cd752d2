// The detailed view in Chromium, fed by the real host commands through `serve`: the project's
// invoices and despatch advice (and the real corpus when there is one), their numbers against the
// XML, and the search turning the lines table.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { corpus, corpusDir, fixture, fixturesDir, hasCorpus, itWithCorpus, repoRoot, startHarness, type Harness } from "./harness";
import { formatAmount, formatDate } from "../src/shared/format";

const EUR = fixture("invoice-signed.xml");
const WITHHOLDING = fixture("invoice-withholding.xml");
const DESPATCH = fixture("despatch-advice.xml");
// 106 lines, three pages of the table: generated for the run.
const work = mkdtempSync(path.join(tmpdir(), "telvaro-e2e-detailed-"));
const LONG = path.join(work, "invoice-106-lines.xml");
execFileSync("python3", [path.join(repoRoot, "bench", "gen_invoice.py"), "106", LONG]);

const poll = <T>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 30_000, interval: 50 });

// A value as the XML states it: the text of the first element of that name (after any prefix).
function xmlText(file: string, element: string): string | null {
  const m = new RegExp(`<(?:\\w+:)?${element}(?:\\s[^>]*)?>([^<]*)<`).exec(readFileSync(file, "utf8"));
  return m ? m[1].trim() : null;
}

// Every document opens straight in the detailed view: the page is told that no file carries a
// stylesheet (the switch from the official view is the toolbar's own concern and tested there).
function hideStylesheets() {
  const transport = (window as unknown as Record<string, { invoke: (cmd: string, args: unknown) => Promise<unknown> }>)
    .__TELVARO_TRANSPORT__;
  const invoke = transport.invoke;
  transport.invoke = (cmd, args) => {
    if (cmd === "extract_xslt") return invoke(cmd, args).then(() => null);
    if (cmd === "read_document") return invoke(cmd, args).then((r) => ({ ...(r as object), xslt: null }));
    if (cmd === "read_documents") {
      type Entry = { ok: boolean; value: unknown };
      return invoke(cmd, args).then((r) =>
        (r as Entry[]).map((e) => (e.ok ? { ...e, value: { ...(e.value as object), xslt: null } } : e)));
    }
    return invoke(cmd, args);
  };
}

let h: Harness;
beforeAll(async () => {
  h = await startHarness();
  await h.context.addInitScript(hideStylesheets);
});
afterAll(async () => {
  await h?.close();
  rmSync(work, { recursive: true, force: true });
});
beforeEach(async () => {
  await h.openApp({ width: 1200, height: 900 });
});

const view = () => h.page.getByTestId("detailed-view");

async function openDetailed(file: string) {
  await h.emitOpenFiles([file]);
  const tab = h.page.getByRole("tab").last();
  await poll(() => tab.getAttribute("data-status")).toBe("parsed");
  await view().waitFor();
}

describe("detailed view against the host", () => {
  it("shows a signed EUR invoice's totals in Turkish form with the document currency", async () => {
    await openDetailed(EUR);
    const currency = xmlText(EUR, "DocumentCurrencyCode")!;
    expect(currency).toBe("EUR");
    expect(await h.page.getByTestId("payable-amount").textContent()).toBe(
      formatAmount(xmlText(EUR, "PayableAmount"), currency),
    );
    expect(await h.page.getByTestId("payable-amount").textContent()).toBe("148,14 EUR");
    const heading = h.page.getByTestId("heading-card");
    expect(await heading.locator(".dv-heading__number").textContent()).toBe("TST2025000000003");
    expect(await heading.locator(".dv-heading__date").textContent()).toBe(formatDate(xmlText(EUR, "IssueDate")));
    expect(await heading.locator(".eb-badge").allTextContents()).toEqual(["Temel Fatura", "Satis Faturasi", "UBL-TR 2.1", "EUR"]);
    expect(await h.page.getByTestId("signature-card").count()).toBe(1);
    const rows = await h.page.getByTestId("lines-table").locator("tbody tr").count();
    expect(rows).toBe(1);
    // every amount of the table carries the document currency
    const cells = await h.page.getByTestId("lines-table").locator("tbody td.dv-num").allTextContents();
    expect(cells.filter((c) => /\d,\d\d/.test(c)).every((c) => c.endsWith(" EUR"))).toBe(true);
  });

  it("shows withholding rows and the signature-less sidebar", async () => {
    await openDetailed(WITHHOLDING);
    const labels = await h.page.getByTestId("totals-card").locator(".dv-totals__label").allTextContents();
    expect(labels[0]).toBe("Mal/Hizmet Toplamı");
    expect(labels.some((l) => l.startsWith("Tevkifat"))).toBe(true);
    // No signature stated; the host's check says so in the card, with nothing else under it.
    const verdict = h.page.getByTestId("signature-verdict");
    await verdict.waitFor();
    expect(await verdict.getAttribute("data-tone")).toBe("grey");
    expect(await verdict.textContent()).toBe("İmzasız");
    expect(await h.page.getByTestId("signature-card").locator(".dv-sig__field").count()).toBe(0);
  });

  it("finds a code that is only on page 3 and turns the table there", async () => {
    await openDetailed(LONG);
    const pager = h.page.getByTestId("lines-pager");
    expect(await pager.locator(".dv-pager__info").textContent()).toBe("106 kalem · sayfa 1/3");
    expect(await h.page.getByTestId("lines-table").locator("tbody tr").count()).toBe(50);
    await h.page.keyboard.press("Control+f");
    const input = h.page.getByPlaceholder("Belge içinde ara…");
    await input.waitFor();
    await input.fill("STK-000103");
    await poll(() => pager.locator(".dv-pager__info").textContent()).toBe("106 kalem · sayfa 3/3");
    const current = h.page.locator("mark.search-highlight-current");
    expect(await current.getAttribute("data-match-id")).toMatch(/^3-line-102-/);
    expect(await h.page.locator(".search-bar-counter").textContent()).toMatch(/^1 \/ \d+$/);
    await poll(() => current.isVisible()).toBe(true);
    await input.press("Escape");
    expect(await h.page.locator("mark").count()).toBe(0);
  });

  it("shows a despatch advice with its own heading, parties and no money sections", async () => {
    await openDetailed(DESPATCH);
    expect(await view().getAttribute("data-document-type")).toBe("DespatchAdvice");
    expect(await h.page.getByTestId("heading-card").locator(".eb-badge").allTextContents()).toEqual(["İrsaliye", "UBL-TR 2.1"]);
    expect(await h.page.getByTestId("heading-card").locator(".dv-heading__number").textContent()).toBe("TSI2025000000001");
    expect(await h.page.getByTestId("lines-table").count()).toBe(0);
    expect(await h.page.getByTestId("totals-card").count()).toBe(0);
    expect(await h.page.getByTestId("party-1-supplier").locator(".dv-party__title").textContent()).toBe("SATICI");
    // Unsigned: the card carries only the host's verdict.
    const verdict = h.page.getByTestId("signature-verdict");
    await verdict.waitFor();
    expect(await verdict.textContent()).toBe("İmzasız");
  });

  // Each document's number and payable amount against its XML.
  async function showsEach(files: string[]) {
    for (const file of files) {
      await h.openApp({ width: 1200, height: 900 });
      await openDetailed(file);
      const number = await h.page.getByTestId("heading-card").locator(".dv-heading__number").textContent();
      expect(number, file).toBe(xmlText(file, "ID"));
      // Invoices (e-SMM among them) and credit notes (e-MM) have an amount.
      if (/<(\w+:)?(Invoice|CreditNote)[\s>]/.test(readFileSync(file, "utf8"))) {
        const currency = xmlText(file, "DocumentCurrencyCode");
        expect(await h.page.getByTestId("payable-amount").textContent(), file).toBe(
          formatAmount(xmlText(file, "PayableAmount"), currency),
        );
      }
    }
  }

  it("shows every fixture document with its number and payable amount", { timeout: 120_000 }, async () => {
    await showsEach(readdirSync(fixturesDir).filter((n) => n.endsWith(".xml")).map(fixture));
  });

  itWithCorpus("shows every corpus document, of every kind, with its number and payable amount (real corpus)", { timeout: 300_000 }, async () => {
    await showsEach([
      ...readdirSync(corpusDir).filter((n) => n.endsWith(".xml")).map(corpus),
      ...readdirSync(corpus("more-kinds")).filter((n) => n.endsWith(".xml")).map((n) => corpus(`more-kinds/${n}`)),
    ]);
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
    await shoot("detailed-invoice-1200", LONG, 1200);
    await shoot("detailed-invoice-1400", LONG, 1400);
    await shoot("detailed-invoice-eur-1400", EUR, 1400);
    await shoot("detailed-withholding-1400", WITHHOLDING, 1400);
    await shoot("detailed-despatch-1400", DESPATCH, 1400);
    if (hasCorpus) {
      await shoot("detailed-emm-1400", corpus("more-kinds/creditnote-emm-earsivbelge-xslt-MUH2022000086470.xml"), 1400);
      await shoot("detailed-smm-1400", corpus("invoice-earsivbelge-serbestmeslek-xslt-draft.xml"), 1400);
      await shoot("detailed-receiptadvice-1400", corpus("more-kinds/receiptadvice-temelirsaliye-short-oversupply-xslt-UG22020000000021.xml"), 1400);
      await shoot("detailed-appresponse-1400", corpus("more-kinds/appresponse-red-ticarifatura-GIB2009000000002.xml"), 1400);
    }
    // the search on page 3, its marks and the pager
    await shoot("detailed-search-1400", LONG, 1400);
    await h.page.keyboard.press("Control+f");
    await h.page.getByPlaceholder("Belge içinde ara…").fill("çeşit");
    for (let i = 0; i < 3; i++) await h.page.keyboard.press("Enter");
    await h.page.waitForTimeout(600);
    await h.screenshot("detailed-search-1400");
  });
});
