// The accountant's list in the real window: corpus documents open, "Firmam" set to two real
// parties' VKNs, the list filtered to "Gelen", its "KDV özeti" against the rows' cells, the XLSX
// exported through the native save dialog and read back. Screenshots of the list and its summary.
// Run by scripts/ci/40-desktop-e2e.sh (xvfb-run -a, GSETTINGS_BACKEND=memory).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";
import { Key } from "selenium-webdriver";
import { By, WAIT, corpusDir, freshly, makeHome, screenshot, sleep, startViewer, until } from "./harness.mjs";

// Two real parties of the corpus: each sells in some documents and buys in others.
const OWN = ["4840847211", "1234567890"];
const haveCorpus = existsSync(path.join(corpusDir, "gib", "invoice"));
if (!haveCorpus) console.log(`# no corpus at ${corpusDir}: the accountant's list is not tried in the window`);

const running = [];
after(async () => {
  for (const viewer of running) await viewer.stop();
});

const xmlIn = (folder) => readdirSync(folder).filter((f) => f.endsWith(".xml")).sort().map((f) => path.join(folder, f));
const dialogWindow = () =>
  spawnSync("xdotool", ["search", "--onlyvisible", "--name", "^Kaydet$"], { encoding: "utf8" }).stdout.trim().split("\n")[0];

// The shown rows' direction, currency and amount cells, and the summary's figures, from the page.
const pageFigures = (driver) => driver.executeScript(`
  const rows = [...document.querySelectorAll('[role="row"][data-id]')].map((r) => ({
    direction: r.getAttribute("data-direction"),
    currency: r.querySelector('[data-column="currency"]')?.textContent ?? "",
    amounts: Object.fromEntries([...r.querySelectorAll("[data-amount]")].map((c) => [c.getAttribute("data-column"), c.getAttribute("data-amount")])),
  }));
  const groups = [...document.querySelectorAll('[aria-label="KDV özeti"] table')].map((t) => ({
    direction: t.getAttribute("data-direction"), currency: t.getAttribute("data-currency"),
    figures: [...t.querySelectorAll("tr[data-figure]")].map((tr) => ({
      figure: tr.getAttribute("data-figure"), amounts: [...tr.querySelectorAll("td[data-amount]")].map((td) => td.getAttribute("data-amount")) })),
  }));
  return { rows, groups, count: document.querySelector(".doclist-count").textContent };`);

// Exact decimal sums of decimal texts, as BigInt units.
function decimalSum(texts) {
  let units = 0n;
  let scale = 0;
  for (const t of texts) {
    if (t == null || t === "") continue;
    const m = /^(-?)(\d*)(?:\.(\d*))?$/.exec(t);
    assert.ok(m, `not a decimal: ${t}`);
    const fraction = m[3] ?? "";
    if (fraction.length > scale) {
      units *= 10n ** BigInt(fraction.length - scale);
      scale = fraction.length;
    }
    const v = BigInt((m[2] || "0") + fraction.padEnd(scale, "0"));
    units += m[1] ? -v : v;
  }
  return { units, scale };
}
const sameDecimal = (a, b) => {
  const x = decimalSum([a]);
  const y = decimalSum([b]);
  const s = Math.max(x.scale, y.scale);
  return x.units * 10n ** BigInt(s - x.scale) === y.units * 10n ** BigInt(s - y.scale);
};
const decimalText = ({ units, scale }) => {
  const neg = units < 0n;
  const digits = (neg ? -units : units).toString().padStart(scale + 1, "0");
  return `${neg ? "-" : ""}${digits.slice(0, digits.length - scale)}${scale ? "." + digits.slice(digits.length - scale) : ""}`;
};

describe("the accountant's list in the window", { skip: !haveCorpus && "no corpus" }, () => {
  test("Firmam, the Gelen filter, the KDV özeti and the XLSX export read back", async () => {
    const files = [...xmlIn(corpusDir), ...xmlIn(path.join(corpusDir, "gib", "invoice"))];
    const home = makeHome();
    const documents = path.join(home.HOME, "Belgeler");
    mkdirSync(documents);
    writeFileSync(path.join(home.XDG_CONFIG_HOME, "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Belgeler"\n');
    const viewer = await startViewer({ home, args: files });
    running.push(viewer);
    const { driver } = viewer;
    // The tab strip draws only the tabs in view: the list's button counts them all.
    await driver.wait(async () => (await driver.executeScript(`return document.querySelectorAll('[role="tab"]').length`)) > 0,
      WAIT * 2, "the documents did not open");
    await driver.wait(() => driver.executeScript(`return !document.querySelector(".batch-progress")`), WAIT * 2, "the batch never ended");
    await sleep(1000);
    await driver.actions().keyDown(Key.CONTROL).sendKeys("l").keyUp(Key.CONTROL).perform();
    await driver.wait(until.elementLocated(By.css('[role="grid"]')), WAIT, "Ctrl+L did not open the list");
    const listedCount = async () =>
      Number(String(await driver.executeScript(`return document.querySelector(".doclist-count").textContent`)).replace(/\D/g, ""));
    // Files the viewer refuses (unsupported kinds) get no row; the rest are listed once the count holds.
    let last = -1;
    await driver.wait(async () => {
      const now = await listedCount();
      const steady = now === last && now >= 20;
      last = now;
      if (!steady) await sleep(2000);
      return steady;
    }, WAIT * 2, "the list never filled");
    await driver.wait(() => driver.executeScript(`return !document.querySelector(".batch-progress")`), WAIT * 2, "the batch never ended");
    // The host's figures arrive: the VAT columns appear.
    await driver.wait(() => driver.executeScript(`return !!document.querySelector('[role="columnheader"][data-column^="vatBase:"]')`),
      WAIT, "no VAT column");

    // "Firmam": typed, saved with Enter, kept in the per-user store.
    await freshly(async () => (await driver.findElement(By.css(".doclist-firmam-button"))).click());
    const input = await driver.wait(until.elementLocated(By.css('input[aria-label="Firmamın VKN/TCKN numaraları"]')), WAIT);
    await sleep(300);
    screenshot("accounting-firmam");
    await input.sendKeys(OWN.join(", "), Key.ENTER);
    await driver.wait(() => driver.executeScript(`return !document.querySelector(".doclist-firmam")`), WAIT, "Firmam did not close");
    assert.equal(await driver.executeScript(`return localStorage.getItem("telvaro-own-tax-numbers")`), JSON.stringify(OWN));
    await driver.wait(() => driver.executeScript(`return !!document.querySelector('[role="columnheader"][data-column="direction"]')`),
      WAIT, "no direction column");
    // The party sells in some documents and buys in others.
    await freshly(async () => (await driver.findElement(By.css('select[aria-label="Yön"] option[value="Giden"]'))).click());
    await driver.wait(async () => {
      const { rows } = await pageFigures(driver);
      return rows.length > 0 && rows.every((r) => r.direction === "Giden");
    }, WAIT, "no Giden rows");

    // Only "Gelen".
    await freshly(async () => (await driver.findElement(By.css('select[aria-label="Yön"] option[value="Gelen"]'))).click());
    await driver.wait(async () => {
      const { rows } = await pageFigures(driver);
      return rows.length > 0 && rows.every((r) => r.direction === "Gelen");
    }, WAIT, "the filter did not hold");
    const shown = await pageFigures(driver);
    assert.ok(shown.rows.length >= 1, `${shown.rows.length} Gelen rows`);
    assert.ok(shown.groups.length >= 1 && shown.groups.every((g) => g.direction === "Gelen"), JSON.stringify(shown.groups));
    // The summary equals the column sums of the rows shown (all drawn: fewer than a screen).
    for (const g of shown.groups) {
      const mine = shown.rows.filter((r) => r.currency === g.currency);
      for (const { figure, amounts } of g.figures) {
        const [kind, key] = figure.split(":");
        const columns = kind === "vat" ? [`vatBase:${key}`, `vat:${key}`] : [figure];
        columns.forEach((column, i) => {
          const sum = decimalText(decimalSum(mine.map((r) => r.amounts[column])));
          assert.ok(sameDecimal(amounts[i], sum), `${g.currency} ${column}: summary ${amounts[i]}, columns ${sum}`);
        });
      }
    }
    await sleep(600);
    screenshot("accounting-list-gelen");
    await driver.executeScript(`document.querySelector('[aria-label="KDV özeti"]').scrollIntoView({ block: "end" })`);
    await sleep(300);
    screenshot("accounting-vat-summary");

    // XLSX through the native dialog, offered as belgeler.xlsx in the documents folder.
    await freshly(async () => (await driver.findElement(By.xpath(`//button[normalize-space()="XLSX"]`))).click());
    await driver.wait(() => dialogWindow() !== "", WAIT, "no save dialog appeared");
    await sleep(800);
    spawnSync("xdotool", ["windowfocus", "--sync", dialogWindow()]);
    spawnSync("xdotool", ["key", "--delay", "50", "Return"]);
    const target = path.join(documents, "belgeler.xlsx");
    await driver.wait(() => driver.executeScript(`return document.querySelector(".doclist-message")?.textContent ?? ""`)
      .then((t) => t.includes("kaydedildi")), WAIT, "the export did not finish");
    assert.ok(existsSync(target));
    await sleep(300);
    screenshot("accounting-exported");

    // Read back: both sheets, one row per shown document, all "Gelen", and each rate's cells
    // adding up to the summary.
    const script = `
import sys, json, re, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = re.findall(r'<sheet name="([^"]+)"', z.read('xl/workbook.xml').decode())
sheet = z.read('xl/worksheets/sheet1.xml').decode()
cells = {}
for ref, body in re.findall(r'<c r="([A-Z]+[0-9]+)"[^>]*>(.*?)</c>', sheet):
    v = re.search(r'<v>(.*?)</v>|<t[^>]*>(.*?)</t>', body)
    cells[ref] = v.group(1) if v.group(1) is not None else v.group(2)
heads = {cells[r]: re.match(r'[A-Z]+', r).group(0) for r in cells if re.fullmatch(r'[A-Z]+1', r)}
rows = max(int(re.sub(r'[A-Z]+', '', r)) for r in cells)
out = {'sheets': names, 'rows': rows - 1, 'columns': list(heads)}
out['directions'] = sorted({cells.get(heads['Yön'] + str(n)) for n in range(2, rows + 1)})
out['currency'] = [cells.get(heads['Para Birimi'] + str(n)) for n in range(2, rows + 1)]
out['values'] = {h: [cells.get(c + str(n)) for n in range(2, rows + 1)] for h, c in heads.items() if h.startswith('KDV %')}
print(json.dumps(out))`;
    const read = spawnSync("python3", ["-c", script, target], { encoding: "utf8" });
    assert.equal(read.status, 0, read.stderr);
    const book = JSON.parse(read.stdout);
    assert.deepEqual(book.sheets, ["Belgeler", "Kalemler"]);
    assert.equal(book.rows, shown.rows.length);
    assert.deepEqual(book.directions, ["Gelen"]);
    for (const g of shown.groups) {
      for (const { figure, amounts } of g.figures.filter((f) => f.figure.startsWith("vat:"))) {
        const rate = figure.slice(4);
        [`KDV %${rate} Matrah`, `KDV %${rate}`].forEach((header, i) => {
          const values = (book.values[header] ?? []).filter((_, n) => book.currency[n] === g.currency);
          // A number cell holds the double of the exact amount: compared at the cent.
          const sum = values.reduce((s, v) => s + (v == null ? 0 : Number(v)), 0);
          assert.ok(Math.abs(sum - Number(amounts[i])) < 0.005, `${header} ${g.currency}: workbook ${sum}, summary ${amounts[i]}`);
        });
      }
    }
  });
});
