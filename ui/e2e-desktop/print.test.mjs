// Printing and saving as PDF from the real window: Ctrl+P in the official frame opens GTK's print
// dialog; "PDF olarak kaydet" with a path typed into the save dialog writes a PDF holding the
// document's text; the detailed view's PDF holds every line of a many-line invoice; a folder that
// cannot be written gives a message and no file. The PDFs' pages are kept as pictures.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { By, WAIT, fixturesDir, freshly, makeHome, screenshot, screenshotDir, sleep, until, useViewers } from "./harness.mjs";

const start = useViewers();
const FRAME = 'iframe[title="e-Belge Resmi Görünüm"]';
const PRINT = 'button[title="Yazdır (Ctrl+P)"]';
const SAVE_PDF = 'button[title="PDF olarak kaydet (Ctrl+Shift+S)"]';
const stylesheetInvoice = path.join(fixturesDir, "invoice-stylesheet.xml");

const xdotool = (...args) => spawnSync("xdotool", args, { encoding: "utf8" }).stdout.trim();
const visibleWindow = (name) => xdotool("search", "--onlyvisible", "--name", name).split("\n")[0];
const keys = (...args) => spawnSync("xdotool", ["key", "--delay", "50", ...args]);

// A home whose documents folder (XDG_DOCUMENTS_DIR) is ~/Belgeler.
function homeWithDocuments() {
  const home = makeHome();
  const documents = path.join(home.HOME, "Belgeler");
  mkdirSync(documents);
  writeFileSync(path.join(home.XDG_CONFIG_HOME, "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Belgeler"\n');
  return { home, documents };
}

// The project's sample invoice with `count` lines, each named "Satır-NNN".
function manyLineInvoice(folder, count) {
  const sample = readFileSync(path.join(fixturesDir, "sample-invoice.xml"), "utf8");
  const first = sample.indexOf("  <cac:InvoiceLine>");
  const last = sample.lastIndexOf("</cac:InvoiceLine>") + "</cac:InvoiceLine>\n".length;
  const line = sample.slice(first, sample.indexOf("</cac:InvoiceLine>", first) + "</cac:InvoiceLine>\n".length);
  const lines = Array.from({ length: count }, (_, i) =>
    line.replace("<cbc:ID>1</cbc:ID>", `<cbc:ID>${i + 1}</cbc:ID>`)
      .replace(/(<cac:Item>[\s\S]*?)<cbc:Name>[^<]*<\/cbc:Name>/, `$1<cbc:Name>Satır-${String(i + 1).padStart(3, "0")}</cbc:Name>`)).join("");
  const file = path.join(folder, "cok-kalemli.xml");
  writeFileSync(file, sample.slice(0, first).replace("<cbc:LineCountNumeric>4<", `<cbc:LineCountNumeric>${count}<`) + lines + sample.slice(last));
  return file;
}

// Presses the toolbar button the way a user does: WebDriver finds it, GTK gets the click.
const press = (driver, selector) => freshly(() => driver.findElement(By.css(selector)).click());

// Answers the save dialog with `target`, typed over the offered name; returns the offered name.
async function saveAs(driver, target) {
  await driver.wait(() => visibleWindow("^Kaydet$") !== "", WAIT, "no save dialog appeared");
  await sleep(800);
  xdotool("windowfocus", "--sync", visibleWindow("^Kaydet$"));
  keys("ctrl+a");
  spawnSync("xdotool", ["type", "--delay", "30", target]);
  keys("Return");
  await driver.wait(() => visibleWindow("^Kaydet$") === "", WAIT, "the save dialog stayed");
}

const noticeText = (driver) =>
  driver.executeScript("const n = document.querySelector('[data-testid=\"print-notice\"]'); return n ? n.innerText : ''");

// The PDF's text, after pdfinfo has read it as a PDF; its pages kept as pictures to look at.
function readPdf(file, name) {
  const info = spawnSync("pdfinfo", [file], { encoding: "utf8" });
  assert.equal(info.status, 0, `pdfinfo refused ${file}: ${info.stderr}`);
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info.stdout)[1]);
  assert.match(info.stdout, /^Page size:\s+59[45](\.\d+)? x 84[12](\.\d+)? pts \(A4\)/m);
  // Fonts cut to the glyphs shown: the engine embeds each DejaVu program whole (350 KB and more).
  const size = statSync(file).size;
  assert.ok(size < 300_000, `${name}: ${size} bytes, its fonts embedded whole?`);
  mkdirSync(screenshotDir, { recursive: true });
  copyFileSync(file, path.join(screenshotDir, `${name}.pdf`));
  spawnSync("pdftoppm", ["-png", "-r", "60", "-l", "3", file, path.join(screenshotDir, name)]);
  const pageText = (n) => spawnSync("pdftotext", ["-layout", "-f", String(n), "-l", String(n), file, "-"], { encoding: "utf8" }).stdout;
  return { pages, text: spawnSync("pdftotext", [file, "-"], { encoding: "utf8" }).stdout, pageText };
}

describe("print and PDF in the window", () => {
  test("Ctrl+P with the focus in the official frame opens the print dialog; Escape closes it", async () => {
    const { driver } = await start({ args: [stylesheetInvoice] });
    const frame = await driver.wait(until.elementLocated(By.css(FRAME)), WAIT);
    await driver.wait(until.elementIsVisible(frame), WAIT);
    await driver.wait(async () => !(await freshly(() => driver.findElement(By.css(PRINT)).getAttribute("disabled"))), WAIT, "Yazdır stayed disabled");
    await sleep(800);
    screenshot("print-toolbar-official");

    const box = await frame.getRect();
    const main = visibleWindow("Telvaro e-Belge");
    xdotool("mousemove", "--window", main, String(Math.round(box.x + box.width / 2)), String(Math.round(box.y + 300)));
    xdotool("click", "1");
    await driver.wait(async () => (await driver.executeScript("return document.activeElement && document.activeElement.localName")) === "iframe", WAIT, "the frame did not take the focus");
    keys("ctrl+p");
    await driver.wait(() => visibleWindow("^(Print|Yazdır)$") !== "", WAIT, "no print dialog appeared");
    assert.equal(await freshly(() => driver.findElement(By.css(PRINT)).getAttribute("aria-busy")), "true");
    await sleep(1000);
    screenshot("print-dialog");
    xdotool("windowfocus", "--sync", visibleWindow("^(Print|Yazdır)$"));
    keys("Escape");
    await driver.wait(() => visibleWindow("^(Print|Yazdır)$") === "", WAIT, "the print dialog stayed open");
    await driver.wait(async () => (await freshly(() => driver.findElement(By.css(PRINT)).getAttribute("aria-busy"))) === "false", WAIT, "Yazdır stayed busy");
    assert.equal(await noticeText(driver), "", "a cancelled print is no failure");
  });

  test("PDF olarak kaydet writes the official page as a PDF holding the document's text", async () => {
    const { home, documents } = homeWithDocuments();
    const { driver } = await start({ home, args: [stylesheetInvoice] });
    await driver.wait(until.elementLocated(By.css(FRAME)), WAIT);
    await driver.wait(async () => !(await freshly(() => driver.findElement(By.css(SAVE_PDF)).getAttribute("disabled"))), WAIT);
    await press(driver, SAVE_PDF);
    const target = path.join(documents, "resmi.pdf");
    await saveAs(driver, target);
    await driver.wait(async () => (await noticeText(driver)).includes("PDF kaydedildi"), WAIT, "no confirmation");
    assert.match(await noticeText(driver), /PDF kaydedildi: resmi\.pdf/);
    await sleep(500);
    screenshot("print-pdf-saved");
    const pdf = readPdf(target, "print-official");
    assert.match(pdf.text, /TST2025000000001/);
    assert.match(pdf.text, /Şişli Ağaç İğne Işık Çözüm/);
    assert.deepEqual(readdirSync(documents), ["resmi.pdf"], "a temporary file was left beside the PDF");
  });

  test("the detailed view's PDF holds every line of a many-line invoice, its header on each sheet", async () => {
    const { home, documents } = homeWithDocuments();
    const count = 130;
    const invoice = manyLineInvoice(home.root, count);
    const { driver } = await start({ home, args: [invoice] });
    await driver.wait(until.elementLocated(By.css('[data-testid="detailed-view"]')), WAIT);
    await driver.wait(async () => !(await freshly(() => driver.findElement(By.css(SAVE_PDF)).getAttribute("disabled"))), WAIT);
    await sleep(800);
    screenshot("print-toolbar-detailed");
    xdotool("windowfocus", "--sync", visibleWindow("Telvaro e-Belge"));
    keys("ctrl+shift+s");
    const target = path.join(documents, "detayli.pdf");
    await saveAs(driver, target);
    await driver.wait(async () => (await noticeText(driver)).includes("PDF kaydedildi"), WAIT, "no confirmation");
    const pdf = readPdf(target, "print-detailed");
    const missing = Array.from({ length: count }, (_, i) => `Satır-${String(i + 1).padStart(3, "0")}`).filter((name) => !pdf.text.includes(name));
    assert.deepEqual(missing, [], "lines missing from the PDF");
    assert.ok(pdf.pages >= 3, `${count} lines on ${pdf.pages} pages`);
    for (let n = 1; n <= pdf.pages; n++) {
      const page = pdf.pageText(n);
      if (/Satır-\d{3}/.test(page)) assert.match(page, /MAL \/ HİZMET|Mal \/ Hizmet/, `no table header on page ${n}`);
    }
    // Nothing of the window's chrome on paper.
    assert.doesNotMatch(pdf.text, /Ara\s*⌃F|PDF olarak kaydet|Yazdır/);
    assert.match(pdf.text, /TLV2025000000042/);
    // The window is back as it was: one page of 50 lines, no print sheet.
    assert.equal(await driver.executeScript("return document.querySelectorAll('.print-sheet').length"), 0);
  });

  test("a folder that cannot be written gives a clear message and leaves no file", async () => {
    const { home } = homeWithDocuments();
    // Root writes anywhere a mode allows nothing; the proc file system takes no new file from anyone.
    let folder = path.join(home.root, "salt-okunur");
    mkdirSync(folder, { mode: 0o555 });
    if (process.getuid?.() === 0) folder = "/proc";
    const { driver } = await start({ home, args: [path.join(fixturesDir, "sample-invoice.xml")] });
    await driver.wait(until.elementLocated(By.css('[data-testid="detailed-view"]')), WAIT);
    await driver.wait(async () => !(await freshly(() => driver.findElement(By.css(SAVE_PDF)).getAttribute("disabled"))), WAIT);
    await press(driver, SAVE_PDF);
    await saveAs(driver, path.join(folder, "TLV2025000000042.pdf"));
    await driver.wait(async () => (await noticeText(driver)).includes("PDF kaydedilemedi"), WAIT, "no failure message");
    const shown = await noticeText(driver);
    assert.match(shown, new RegExp(`${folder.replace(/[/]/g, "\\/")}`), "the host's text names the path");
    await sleep(500);
    screenshot("print-pdf-failed");
    assert.equal(existsSync(path.join(folder, "TLV2025000000042.pdf")), false);
    if (folder !== "/proc") assert.deepEqual(readdirSync(folder), []);
  });
});
