// The official view in Chromium against the real host. The page always asks the host for the
// transformed page (transform_xslt), even though Chromium has an XSLTProcessor of its own.
// `serve` has no web view to settle scripts in, so pages show without what their scripts draw.
// Screenshots go to ui/screenshots/official-<mode>-<document>.png.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { createServer, type Server } from "node:http";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { corpusDir, fixturesDir, hasCorpus, itWithCorpus, startHarness, type Harness } from "./harness";
import { invoiceWith } from "../e2e-shared/invoice.mjs";

const FRAME = 'iframe[title="e-Belge Resmi Görünüm"]';
const poll = <T>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 30_000, interval: 50 });

// Every document of a folder that carries a stylesheet (every kind opens, the "unsupported-"
// drafts of the corpus too: their names are older than the kinds they hold).
const withStylesheet = (folder: string) =>
  readdirSync(folder)
    .filter((name) => name.endsWith(".xml"))
    .map((name) => path.join(folder, name))
    .filter((file) => /<(?:\w+:)?DocumentType>\s*XSLT\s*</i.test(readFileSync(file, "utf8")));
const FIXTURES_WITH_STYLESHEET = withStylesheet(fixturesDir);
const CORPUS_WITH_STYLESHEET = hasCorpus
  ? [...withStylesheet(corpusDir), ...withStylesheet(path.join(corpusDir, "more-kinds"))]
  : [];

function documentNumber(file: string): string {
  return /<\/(?:\w+:)?ProfileID>\s*<(?:\w+:)?ID>([^<]+)</.exec(readFileSync(file, "utf8"))![1];
}

// Counts every request that reaches it: the frame must never load from outside addresses.
async function countingServer(): Promise<{ url: string; hits: string[]; close(): Promise<void> }> {
  const hits: string[] = [];
  const server: Server = createServer((req, res) => {
    hits.push(req.url ?? "");
    res.writeHead(200, { "Content-Type": "image/png" }).end();
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  return {
    url: `http://127.0.0.1:${port}`,
    hits,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

const MODES = [{ mode: "host", chromiumArgs: [] as string[] }];

describe.each(MODES)("official view, $mode transform", ({ mode, chromiumArgs }) => {
  let h: Harness;
  let work: string;
  let outside: Awaited<ReturnType<typeof countingServer>>;
  let searchPage: string;

  beforeAll(async () => {
    work = mkdtempSync(path.join(tmpdir(), "telvaro-official-"));
    outside = await countingServer();
    const xslt = readFileSync(path.join(fixturesDir, "official", "search-page.xsl"), "utf8")
      .replaceAll("http://127.0.0.1:9", outside.url);
    searchPage = path.join(work, "search-page.xml");
    writeFileSync(searchPage, invoiceWith(xslt, "TST2025000000001"));
    h = await startHarness({ chromiumArgs });
  });
  afterAll(async () => {
    await h?.close();
    await outside?.close();
    rmSync(work, { recursive: true, force: true });
  });
  beforeEach(async () => {
    await h.openApp({ width: 1200, height: 800 });
    h.calls.length = 0;
  });

  // The frame's page as the interface sees it.
  const frameText = () =>
    h.page.evaluate((sel) => (document.querySelector(sel) as HTMLIFrameElement | null)?.contentDocument?.body?.innerText ?? "", FRAME);
  // Runs `fn` in the interface over the frame's document, as the interface's own search does.
  // A string expression, so that the page's content security policy (no eval) does not apply.
  const inFrame = <T>(fn: (doc: Document) => T) =>
    h.page.evaluate(`(${fn.toString()})(document.querySelector(${JSON.stringify(FRAME)}).contentDocument)`) as Promise<T>;
  const marks = () => inFrame((doc) => [...doc.querySelectorAll("mark")].map((m) => `${m.className}|${m.textContent}`));
  const counter = () => h.page.locator(".search-bar-counter").textContent();
  const searchInput = () => h.page.getByPlaceholder("Belge içinde ara…");
  const searchButton = () => h.page.locator('.toolbar-search[title^="Ara"]');

  async function open(file: string) {
    await h.emitOpenFiles([file]);
    await h.page.locator(FRAME).waitFor({ timeout: 30_000 });
  }

  async function openSearchPage() {
    await open(searchPage);
    await poll(frameText).toContain("TST2025000000001");
  }

  it("runs in a browser that has an XSLTProcessor, which the page leaves unused", async () => {
    expect(await h.page.evaluate(() => typeof XSLTProcessor)).toBe("function");
  });

  it("has the fixtures with a stylesheet to render", () => {
    expect(FIXTURES_WITH_STYLESHEET.map((f) => path.basename(f))).toEqual(
      ["despatch-advice.xml", "invoice-signed.xml", "invoice-stylesheet.xml"]);
  });

  itWithCorpus("has the corpus documents with a stylesheet to render (real corpus)", () => {
    expect(CORPUS_WITH_STYLESHEET.length).toBeGreaterThanOrEqual(19);
  });

  const rendered = [...FIXTURES_WITH_STYLESHEET, ...CORPUS_WITH_STYLESHEET].map((file) => [path.basename(file), file]);
  it.each(rendered)("renders %s in the issuer's layout", async (name, file) => {
    await open(file);
    await poll(frameText).toContain(documentNumber(file));
    // The stylesheet's own Turkish letters come through (the fixtures' stylesheets carry them).
    if (file.startsWith(fixturesDir)) expect(await frameText()).toContain("Şişli Ağaç İğne Işık Çözüm ğüşıöç ĞÜŞİÖÇ");
    // The page sits in the centring wrapper with the style block in its head.
    const wrapped = await inFrame((doc) => ({
      wrapper: doc.body.firstElementChild?.className ?? "",
      centred: getComputedStyle(doc.querySelector(".tv-center")!).alignItems,
      margin: getComputedStyle(doc.body).marginTop,
    }));
    expect(wrapped).toEqual({ wrapper: "tv-center", centred: "center", margin: "0px" });
    // Always the host's transform.
    const transforms = h.calls.filter((c) => c.cmd === "transform_xslt").length;
    expect(transforms).toBeGreaterThan(0);
    await h.page.waitForTimeout(300); // let the page's images decode before the picture
    await h.screenshot(`official-${mode}-${name.replace(/\.xml$/, "")}`);
  });

  it('finds "FATURA" for "fatura" and matches "(" and "." literally', async () => {
    await openSearchPage();
    await searchButton().click();
    await searchInput().fill("fatura");
    // In page order; the current (first listed) match is in the last matching text node.
    await poll(marks).toEqual(["search-highlight|FATURA", "search-highlight search-highlight-current|Fatura"]);
    expect(await counter()).toBe("1 / 2");

    await searchInput().fill("(kdv)");
    await poll(marks).toEqual(["search-highlight search-highlight-current|(KDV)"]);
    await searchInput().fill("1.5");
    await poll(marks).toEqual(["search-highlight search-highlight-current|1.5"]);
    await searchInput().fill("fatu.a");
    await poll(marks).toEqual([]);
    expect(await counter()).toBe("0");
  });

  it("orders matches from the last text node to the first and wraps around", async () => {
    await openSearchPage();
    await searchButton().click();
    await searchInput().fill("zq");
    await poll(counter).toBe("1 / 5");
    // Node texts are "zq1 zq2", "zq3" and "zq4 zq5"; a mark holds "zq", the digit follows it.
    const currentDigit = () =>
      inFrame((doc) => (doc.querySelector("mark.search-highlight-current")?.nextSibling?.textContent ?? "").charAt(0));
    const seen = [await currentDigit()];
    for (let i = 0; i < 5; i++) {
      await searchInput().press("Enter");
      seen.push(await currentDigit());
    }
    expect(seen).toEqual(["4", "5", "3", "1", "2", "4"]);
    expect(await counter()).toBe("1 / 5");
    await searchInput().press("Shift+Enter");
    expect(await counter()).toBe("5 / 5");
    expect(await currentDigit()).toBe("2");
  });

  it("closing the bar clears the query, the marks and the split text nodes", async () => {
    await openSearchPage();
    await searchButton().click();
    await searchInput().fill("zq");
    await poll(counter).toBe("1 / 5");
    await searchInput().press("Escape");
    await poll(() => searchInput().count()).toBe(0);
    expect(await marks()).toEqual([]);
    expect(await inFrame((doc) => ["n1", "n2", "n3"].map((id) => doc.getElementById(id)!.childNodes.length))).toEqual([1, 1, 1]);
    await searchButton().click();
    expect(await searchInput().inputValue()).toBe("");
  });

  it("runs none of the page's scripts, loads nothing from outside and shows data images", async () => {
    outside.hits.length = 0;
    await openSearchPage();
    await h.page.waitForTimeout(500);
    const state = await inFrame((doc) => ({
      script: doc.body.getAttribute("data-script-ran"),
      onload: doc.body.getAttribute("data-onload-ran"),
      inline: (doc.getElementById("inline") as HTMLImageElement).naturalWidth,
      outside: (doc.getElementById("outside") as HTMLImageElement).naturalWidth,
    }));
    expect(state).toEqual({ script: null, onload: null, inline: 1, outside: 0 });
    // A click on the form's button submits nothing and leaves the window where it is.
    const before = h.page.url();
    await h.page.frameLocator(FRAME).locator("#send").click();
    await h.page.waitForTimeout(500);
    expect(h.page.url()).toBe(before);
    expect(await frameText()).toContain("TST2025000000001");
    expect(outside.hits).toEqual([]);
  });

  it("Ctrl+F with the focus inside the frame opens the search bar", async () => {
    await openSearchPage();
    await h.page.frameLocator(FRAME).locator("#literal").click();
    expect(await h.page.evaluate(() => document.activeElement?.tagName)).toBe("IFRAME");
    await h.page.keyboard.press("Control+f");
    await searchInput().waitFor();
    await expect.poll(() => searchInput().evaluate((el) => el === document.activeElement)).toBe(true);
  });

  it("shows the reason when the stylesheet cannot be used", async () => {
    const cases = [
      // The xsl prefix is declared nowhere in the stylesheet text.
      { file: "unbound-prefix.xml", xslt: '<xsl:stylesheet version="1.0"><xsl:template match="/"/></xsl:stylesheet>', shown: /^Invalid XSLT: .*xsl/s },
      // Recurses for ever: the host stops it at its depth limit and says so.
      {
        file: "endless.xml",
        xslt: '<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:template match="/"><xsl:call-template name="l"/></xsl:template><xsl:template name="l"><xsl:call-template name="l"/></xsl:template></xsl:stylesheet>',
        shown: /^XSLT transform failed: .*recursion/s,
      },
    ];
    for (const c of cases) {
      const file = path.join(work, c.file);
      writeFileSync(file, invoiceWith(c.xslt, "TST2025000000002"));
      await h.emitOpenFiles([file]);
      // The main area follows the new tab a moment later: the previous tab's error may still show.
      await poll(() => h.page.locator(".official-error-message").textContent({ timeout: 1_000 }).catch(() => "")).toMatch(c.shown);
      expect(await h.page.locator(".official-error-hint").textContent()).toBe("Detayli gorünüme gecmeyi deneyin");
      await h.screenshot(`official-${mode}-error-${c.file.replace(/\.xml$/, "")}`);
      await h.page.getByRole("button", { name: "Detaylı" }).click();
      await poll(() => h.page.getByRole("alert").count()).toBe(0);
      await h.page.getByRole("button", { name: "Resmi" }).click();
    }
  });
});
