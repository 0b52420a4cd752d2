// A month's archive in Chromium against the real host: 1,000 generated invoices open with their
// tabs in entry order and repeats folded, the window answers a key while the batch runs, and the
// document list shows every one of them.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { cliPath, fixture, startHarness, type Harness } from "./harness";
import { genUuid, invoiceXml, writeMonthArchive } from "./genArchive";
import { writeZip } from "./makeZip";

const poll = <T>(fn: () => T | Promise<T>, timeout = 120_000) => expect.poll(fn, { timeout, interval: 100 });
const shots = !!process.env.TELVARO_SCREENSHOTS;

let h: Harness;
let work: string;

beforeAll(async () => {
  work = mkdtempSync(path.join(tmpdir(), "telvaro-e2e-archive-"));
  h = await startHarness();
});
afterAll(async () => {
  await h?.close();
  rmSync(work, { recursive: true, force: true });
});
beforeEach(async () => {
  await h.openApp({ width: 1280, height: 800 });
});

const progress = () => h.page.getByRole("status", { name: "Açılıyor" });

// Every row of the document list in its order: document number, or the file name when there is none.
async function listedDocuments(): Promise<string[]> {
  return h.page.evaluate(async () => {
    const grid = document.querySelector<HTMLElement>('[role="grid"]')!;
    const seen = new Map<number, string>();
    // The rows follow a scroll within a frame or two.
    const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(null))));
    grid.scrollTop = 0;
    await frames();
    for (;;) {
      for (const row of grid.querySelectorAll<HTMLElement>(".doclist-row")) {
        const number = row.querySelector(".col-number")?.textContent || row.querySelector(".col-fileName")?.textContent || "";
        seen.set(Number(row.getAttribute("aria-rowindex")), number);
      }
      if (grid.scrollTop + grid.clientHeight >= grid.scrollHeight - 1 && seen.has(Number(grid.getAttribute("aria-rowcount")))) break;
      grid.scrollTop += grid.clientHeight - 40;
      await frames();
    }
    return [...seen.entries()].sort((a, b) => a[0] - b[0]).map(([, n]) => n);
  });
}

// Presses Ctrl+L and measures, in the page, from the key event to the first frame showing the list.
async function keyToList(): Promise<number> {
  await h.page.evaluate(() => {
    const w = window as unknown as { __keyToList?: Promise<number> };
    w.__keyToList = new Promise((resolve) => {
      window.addEventListener("keydown", (e) => {
        const pressed = e.timeStamp;
        const check = () => {
          if (document.querySelector('[role="grid"]')) resolve(performance.now() - pressed);
          else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      }, { once: true, capture: true });
    });
  });
  await h.page.keyboard.press("Control+l");
  return h.page.evaluate(() => (window as unknown as { __keyToList: Promise<number> }).__keyToList);
}

describe("a month's archive", () => {
  it("1,000 invoices: tabs in entry order, repeats folded, a key answered during the batch, all listed", async () => {
    const zip = path.join(work, "ocak-2025.zip");
    const { expected } = writeMonthArchive(zip, 1000);
    expect(expected).toHaveLength(990); // 10 repeats folded; the broken entry keeps its tab

    const started = Date.now();
    await h.emitOpenFiles([zip]);
    await progress().waitFor({ timeout: 60_000 });
    expect(await progress().textContent()).toMatch(/\d+ \/ 1000/);
    if (shots) await h.screenshot("archive-progress");

    const latency = await keyToList();
    // The key was answered while documents were still opening.
    expect(await progress().count()).toBe(1);
    console.log(`key during the batch answered after ${latency.toFixed(1)} ms`);

    await poll(() => progress().count()).toBe(0);
    console.log(`1,000 invoices opened in ${Date.now() - started} ms`);
    expect(await h.page.getByRole("button", { name: /Belgeler/ }).textContent()).toContain("990");
    expect(await h.page.locator(".doclist-count").textContent()).toBe("990 belge");
    expect(await listedDocuments()).toEqual(expected);
    // the broken entry is an error row carrying the host's reason
    const broken = h.page.locator('.doclist-row[data-status="error"]');
    await h.page.getByRole("searchbox", { name: "Belgelerde ara" }).fill("fatura-00007");
    expect(await broken.locator(".col-status").textContent()).toMatch(/^Hata: Invalid XML: /);
    await h.page.getByRole("searchbox", { name: "Belgelerde ara" }).fill("");
    if (shots) await h.screenshot("archive-list-1000");

    // The last entry is the active tab and the strip shows it; the tab menu lists all of them.
    await h.page.keyboard.press("Escape");
    await h.page.getByRole("tab", { selected: true }).waitFor();
    expect(await h.page.getByRole("tab", { selected: true }).locator(".tab-title").textContent()).toBe(expected.at(-1));
    await h.page.getByRole("button", { name: "Tüm sekmeler" }).click();
    expect(await h.page.getByRole("dialog", { name: "Açık sekmeler" }).textContent()).toContain("990 sekme");
    await h.page.getByRole("textbox", { name: "Sekmelerde ara" }).fill("ars2025000000009");
    if (shots) await h.screenshot("archive-tab-menu");
    await h.page.keyboard.press("Enter");
    expect(await h.page.getByRole("tab", { selected: true }).locator(".tab-title").textContent()).toBe("ARS2025000000009");
  });
});

// Two archives whose entries have the same names but different documents.
function sameNamedArchives(dir: string, tag: string) {
  const make = (name: string, prefix: string) => {
    const file = path.join(dir, `${name}.zip`);
    writeZip(file, ["fatura.xml", "ek/fatura.xml"].map((entry, i) => ({
      name: entry,
      data: Buffer.from(invoiceXml({ number: `${prefix}${tag}${i}`, uuid: genUuid(i, prefix.charCodeAt(0) + tag.length) })),
    })));
    return { file, numbers: [0, 1].map((i) => `${prefix}${tag}${i}`) };
  };
  mkdirSync(dir, { recursive: true });
  return [make("ocak", "AAA"), make("subat", "BBB")];
}

const titles = () => h.page.locator('[role="tab"] .tab-title').allTextContents();

describe("archives with the same entry names", () => {
  it("in one batch, each archive shows its own documents, in order", async () => {
    const [a, b] = sameNamedArchives(path.join(work, "one"), "1");
    await h.emitOpenFiles([a.file, b.file]);
    await poll(() => titles()).toEqual([...a.numbers, ...b.numbers]);
  });

  it("in two overlapping batches, each archive shows its own documents", async () => {
    const [a, b] = sameNamedArchives(path.join(work, "two"), "2");
    await Promise.all([h.emitOpenFiles([a.file]), h.emitFileDrop([b.file])]);
    await poll(async () => (await titles()).sort()).toEqual([...a.numbers, ...b.numbers].sort());
    expect(await h.page.locator('[role="tab"][data-status="parsed"]').count()).toBe(4);
  });
});

describe("export of the list", () => {
  // The project's own documents: two invoices with and without a stylesheet, a despatch advice, a signed invoice.
  const names = ["invoice-stylesheet.xml", "invoice-withholding.xml", "despatch-advice.xml", "invoice-signed.xml"];

  it("the window's CSV is byte for byte the CLI's `list --csv` of the same files; a failed write is shown", async () => {
    const broken = path.join(work, "bozuk.xml");
    writeFileSync(broken, "<Invoice><cbc:ID>1</Invoice");
    const files = [...names.map(fixture), broken];
    await h.emitOpenFiles(files);
    await poll(() => h.page.locator('[role="tab"][data-status="loading"]').count()).toBe(0);
    await h.page.getByRole("button", { name: /Belgeler/ }).click();

    const out = path.join(work, "liste.csv");
    h.queueSaveDialog(out);
    await h.page.getByRole("button", { name: "CSV", exact: true }).click();
    await h.page.getByRole("status").filter({ hasText: "belge kaydedildi" }).waitFor();
    // The CLI exits 1 because one file failed; its rows are written all the same.
    const run = spawnSync(cliPath(), ["list", ...files, "--csv"], { maxBuffer: 1 << 24 });
    expect(run.status).toBe(1);
    const cli = run.stdout;
    const exported = readFileSync(out);
    expect(exported.subarray(0, 3)).toEqual(Buffer.from([0xef, 0xbb, 0xbf]));
    expect(exported.equals(cli)).toBe(true);

    const xlsx = path.join(work, "liste.xlsx");
    h.queueSaveDialog(xlsx);
    await h.page.getByRole("button", { name: /XLSX/ }).click();
    await poll(() => existsSync(xlsx)).toBe(true);
    expect(readFileSync(xlsx).subarray(0, 2).toString()).toBe("PK");

    h.queueSaveDialog(path.join(work, "yok", "liste.csv"));
    await h.page.getByRole("button", { name: "CSV", exact: true }).click();
    const alert = h.page.getByRole("alert");
    await alert.waitFor();
    expect(await alert.textContent()).toMatch(/^Dosya yazılamadı: .*yok\/liste\.csv/);
    expect(existsSync(path.join(work, "yok"))).toBe(false);
  });
});
