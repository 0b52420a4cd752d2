// The interface shell in Chromium against the real host commands through `serve`.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fixture, startHarness, type Harness } from "./harness";
import { writeZip } from "./makeZip";

// An invoice with a stylesheet, one without, and a despatch advice: the project's own fixtures.
const STYLED = "invoice-stylesheet.xml";
const PLAIN = "invoice-withholding.xml";
const DESPATCH = "despatch-advice.xml";

// The payable amount as the document states it, read straight from its XML.
function payableOf(name: string) {
  const m = /<cbc:PayableAmount currencyID="([A-Z]+)">([0-9.]+)</.exec(readFileSync(fixture(name), "utf8"))!;
  return { currency: m[1], value: m[2] };
}

// The real host answers within moments, but a loaded CI machine may be slow.
const poll = <T>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 30_000, interval: 50 });

let h: Harness;
let work: string;

beforeAll(async () => {
  work = mkdtempSync(path.join(tmpdir(), "telvaro-e2e-files-"));
  h = await startHarness();
});
afterAll(async () => {
  await h?.close();
  rmSync(work, { recursive: true, force: true });
});
beforeEach(async () => {
  await h.openApp({ width: 1200, height: 800 });
  h.calls.length = 0;
});

const tabs = () => h.page.getByRole("tab");
const tabTitles = () => h.page.locator('[role="tab"] .tab-title').allTextContents();

describe("opening files", () => {
  it("shows an invoice with its number and payable amount", async () => {
    await h.emitOpenFiles([fixture(STYLED)]);
    const tab = tabs().first();
    await poll(() => tab.getAttribute("data-status")).toBe("parsed");
    expect(await tab.locator(".tab-title").textContent()).toBe("TST2025000000001");
    const { value, currency } = payableOf(STYLED);
    expect(value).toBe("1200.00");
    expect(await tab.locator(".tab-amount").textContent()).toBe(`1.200,00 ${currency}`);
    expect(await h.page.locator(".status-word").textContent()).toBe("Hazır");
    expect(await h.page.locator(".status-type").textContent()).toBe("UBL-TR 2.1 · Fatura");
    // The signature is checked once the document shows: its seal follows in the tab (unsigned here).
    await poll(() => tab.locator('[data-testid="signature-seal"]').getAttribute("data-tone")).toBe("grey");
    // The official page is asked for as the view opens, then checked against the data once it is
    // shown; these, the document checks and the signature check may come in any order.
    await poll(() => h.calls.length).toBe(5);
    const cmds = h.calls.map((c) => c.cmd);
    // One call reads the document: its validation, model and stylesheet; its checks follow,
    // finished from that read.
    expect(cmds[0]).toBe("read_document");
    expect(cmds.slice(1).sort()).toEqual(["check_document", "check_layout", "transform_xslt", "verify_signature"]);
    expect(h.calls[0].args).toEqual({ filePath: fixture(STYLED), checks: "later" });
    expect(h.calls.find((c) => c.cmd === "check_document")!.args).toEqual({ filePath: fixture(STYLED) });
    expect(h.calls.find((c) => c.cmd === "verify_signature")!.args).toEqual({ filePath: fixture(STYLED) });
    expect(h.calls.find((c) => c.cmd === "check_layout")!.args).toMatchObject({ filePath: fixture(STYLED) });
  });

  it("shows a broken file as an error tab with the host's reason", async () => {
    const broken = path.join(work, "bozuk.xml");
    writeFileSync(broken, "<Invoice><cbc:ID>1</Invoice");
    await h.emitFileDrop([broken]);
    await poll(() => tabs().first().getAttribute("data-status")).toBe("error");
    await h.page.getByText("Dosya okunamadı").waitFor();
    expect(await h.page.locator(".error-file").textContent()).toBe("bozuk.xml");
    expect(await h.page.locator(".error-message").textContent()).toMatch(/^Invalid XML: /);
    expect(await h.page.locator(".status-word").textContent()).toBe("Hata");
    // One call, and no signature check of an invalid file.
    expect(h.calls.map((c) => c.cmd)).toEqual(["read_document"]);
  });

  it("opens the documents of an archive, folding a repeated copy, and names a failed archive", async () => {
    const archive = path.join(work, "Belgeler.ZIP");
    writeZip(archive, [
      { name: "a/" + STYLED, data: readFileSync(fixture(STYLED)) },
      { name: "kopya.xml", data: readFileSync(fixture(STYLED)) },
      { name: DESPATCH, data: readFileSync(fixture(DESPATCH)) },
    ]);
    const notZip = path.join(work, "bozuk.zip");
    writeFileSync(notZip, "this is not an archive");
    await h.emitOpenFiles([archive, notZip]);
    await poll(async () => (await tabs().evaluateAll((t) => t.map((e) => e.getAttribute("data-status")))).join())
      .toBe("parsed,parsed,error");
    expect(await tabTitles()).toEqual(["TST2025000000001", "TSI2025000000001", "bozuk.zip"]);
    expect(await h.page.locator(".error-message").textContent()).toBe("ZIP dosyasi acilamadi");
    // A despatch advice shows no amount.
    expect(await tabs().nth(1).locator(".tab-amount").count()).toBe(0);
  });

  it("opens what the dialog returns, with the three filters", async () => {
    h.queueDialog([fixture(PLAIN), fixture(DESPATCH)]);
    await h.page.locator(".app-header-open").click();
    await poll(tabTitles).toEqual(["TST2025000000002", "TSI2025000000001"]);
    expect(h.calls[0]).toEqual({
      cmd: "open_file_dialog",
      args: {
        multiple: true,
        filters: [
          { name: "e-Belge Dosyaları", extensions: ["xml", "zip"] },
          { name: "XML Dosyalari", extensions: ["xml"] },
          { name: "ZIP Arsivleri", extensions: ["zip"] },
        ],
      },
    });
    h.queueDialog(null);
    await h.page.keyboard.press("Control+o");
    await poll(() => h.calls.filter((c) => c.cmd === "open_file_dialog").length).toBe(2);
    expect(await tabs().count()).toBe(2);
  });
});

describe("keyboard and drag", () => {
  it("moves between and closes tabs with the keyboard", async () => {
    await h.emitOpenFiles([fixture(STYLED), fixture(PLAIN), fixture(DESPATCH)]);
    await poll(tabTitles).toEqual(["TST2025000000001", "TST2025000000002", "TSI2025000000001"]);
    const active = () => h.page.locator('[role="tab"][aria-selected="true"] .tab-title').textContent();
    expect(await active()).toBe("TSI2025000000001");
    await h.page.keyboard.press("Control+Tab");
    expect(await active()).toBe("TST2025000000001");
    await h.page.keyboard.press("Control+Shift+Tab");
    expect(await active()).toBe("TSI2025000000001");
    await h.page.keyboard.press("Control+Shift+Tab");
    expect(await active()).toBe("TST2025000000002");
    await h.page.keyboard.press("Control+w");
    expect(await tabTitles()).toEqual(["TST2025000000001", "TSI2025000000001"]);
    expect(await active()).toBe("TSI2025000000001");
    await h.page.keyboard.press("Control+w");
    await h.page.keyboard.press("Control+w");
    expect(await tabs().count()).toBe(0);
    await h.page.getByText("Dosyanızı sürükleyin").waitFor();
  });

  it("shows the drop overlay while a drag is under way and opens the dropped file", async () => {
    const overlay = h.page.getByText("Dosyaları buraya bırakın");
    const drag = (type: string, selector: string) =>
      h.page.evaluate(([t, s]) => {
        const target = s === "window" ? window : document.querySelector(s)!;
        target.dispatchEvent(new DragEvent(t, { bubbles: true, cancelable: true, dataTransfer: new DataTransfer() }));
      }, [type, selector]);
    await drag("dragenter", "body");
    await overlay.waitFor();
    await drag("dragenter", ".open-card"); // into a child element ...
    await drag("dragleave", "body"); // ... and out of the body: still dragging over the window
    expect(await overlay.isVisible()).toBe(true);
    await h.screenshot("drop-overlay");
    await drag("drop", ".open-card");
    await overlay.waitFor({ state: "detached" });
    await h.emitFileDrop([fixture(PLAIN)]);
    await poll(tabTitles).toEqual(["TST2025000000002"]);
  });

  it("sends open-search on ctrl+f only for a parsed tab", async () => {
    await h.page.evaluate(() => {
      (window as unknown as { searches: number }).searches = 0;
      document.addEventListener("open-search", () => (window as unknown as { searches: number }).searches++);
    });
    h.holdHost();
    await h.emitOpenFiles([fixture(PLAIN)]);
    await h.page.getByTestId("loading-skeleton").waitFor();
    await h.page.keyboard.press("Control+f");
    h.releaseHost();
    await poll(() => tabs().first().getAttribute("data-status")).toBe("parsed");
    await h.page.keyboard.press("Control+f");
    expect(await h.page.evaluate(() => (window as unknown as { searches: number }).searches)).toBe(1);
  });
});
