// Time from choosing "Resmi" to the issuer's page drawn in the real window, against xsltproc
// applying the same stylesheet to the same document, both measured in this run, for the median
// corpus page (by size, among documents with a stylesheet) and the 182-line invoice.
//   Resmi→drawn: "Detaylı" then "Resmi" on an open tab; the shown document's official view is kept
//                loaded behind "Detaylı", so this is the view switch and the drawing (the issue's
//                measure, target 1.5×).
//   open→drawn:  the file handed to the window (the open-files event) until its official page is
//                drawn: reading, parsing, the transform in the helper and the frame, all cold.
// usage: bench/official-view.sh   (runs this under xvfb-run)
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import path from "node:path";
import { By, WAIT, repoRoot, startViewer, until } from "../ui/e2e-desktop/harness.mjs";

const corpusDir = path.resolve(repoRoot, process.env.TELVARO_EBELGE_CORPUS ?? "../shared/corpus");

const RUNS = Number(process.env.RUNS ?? 9);
const FRAME = 'iframe[title="e-Belge Resmi Görünüm"]';
const cli = path.join(repoRoot, "build/telvaro-ebelge-cli");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const withStylesheet = readdirSync(corpusDir)
  .filter((n) => n.endsWith(".xml") && !n.startsWith("unsupported-"))
  .filter((n) => /<cbc:DocumentType>\s*XSLT\s*</i.test(readFileSync(path.join(corpusDir, n), "utf8")))
  .sort((a, b) => statSync(path.join(corpusDir, a)).size - statSync(path.join(corpusDir, b)).size);
const documents = [withStylesheet[Math.floor(withStylesheet.length / 2)], withStylesheet.find((n) => n.includes("182lines"))];

const work = mkdtempSync(path.join(tmpdir(), "telvaro-bench-official-"));
function xsltprocMs(file) {
  const sheet = path.join(work, "sheet.xsl");
  spawnSync(cli, ["xslt", file, "-o", sheet]);
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const start = process.hrtime.bigint();
    const run = spawnSync("xsltproc", ["-o", "/dev/null", sheet, file]);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    if (run.status !== 0) throw new Error(`xsltproc failed on ${file}: ${run.stderr}`);
  }
  return median(times);
}

// Resolves with the time since `start` once the frame is shown, its page holds `number` and two
// frames have been drawn after it. Put after the step that starts the measure.
const WAIT_DRAWN = `
  const check = () => {
    const frame = document.querySelector(frameSelector);
    const doc = frame && frame.contentDocument;
    if (doc && getComputedStyle(frame).visibility === 'visible' && doc.readyState === 'complete' && doc.body && doc.body.textContent.includes(number)) {
      requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
    } else setTimeout(check, 1);
  };
  check();`;

// Clicks "Resmi", then waits for the page to be drawn.
const CHOOSE_AND_WAIT = `
  const [frameSelector, number, done] = arguments;
  const start = performance.now();
  [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Resmi').click();
  ${WAIT_DRAWN}`;

// Hands `path` to the window as the host does, then waits for its tab's official page to be drawn.
const OPEN_AND_WAIT = `
  const [frameSelector, file, number, done] = arguments;
  const start = performance.now();
  window.dispatchEvent(new CustomEvent('telvaro-host-event', { detail: { event: 'open-files', paths: [file] } }));
  ${WAIT_DRAWN}`;

const rows = [];
try {
  for (const name of documents) {
    const file = path.join(corpusDir, name);
    const number = /<\/cbc:ProfileID>\s*<cbc:ID>([^<]+)</.exec(readFileSync(file, "utf8"))[1];
    const viewer = await startViewer();
    try {
      const { driver } = viewer;
      await driver.wait(until.elementLocated(By.css(".app-layout")), WAIT);
      const opened = [];
      for (let i = 0; i < RUNS + 1; i++) {
        const ms = await driver.executeAsyncScript(OPEN_AND_WAIT, FRAME, file, number);
        if (i > 0) opened.push(ms); // the first run also starts the helper process
        await driver.executeScript("document.querySelector('[aria-label=\"Sekmeyi kapat\"]').click()");
        await driver.wait(async () => (await driver.findElements(By.css(FRAME))).length === 0, WAIT);
      }
      await driver.executeAsyncScript(OPEN_AND_WAIT, FRAME, file, number);
      const times = [];
      for (let i = 0; i < RUNS; i++) {
        await driver.executeScript("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Detaylı').click()");
        await driver.wait(until.elementLocated(By.css('[data-testid="detailed-view"]')), WAIT);
        times.push(await driver.executeAsyncScript(CHOOSE_AND_WAIT, FRAME, number));
      }
      rows.push({ name, window: median(times), opened: median(opened), xsltproc: xsltprocMs(file) });
    } finally {
      await viewer.stop();
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
const TARGET = 1.5;
const cell = (ms, reference) => `${ms.toFixed(1).padStart(8)}ms ${(ms / reference).toFixed(2).padStart(6)}×`;
console.log(`${"document".padEnd(64)} ${"xsltproc".padStart(10)} ${"Resmi→drawn".padStart(17)} ${"open→drawn".padStart(17)}`);
for (const r of rows) {
  console.log(`${r.name.padEnd(64)} ${r.xsltproc.toFixed(1).padStart(8)}ms ${cell(r.window, r.xsltproc)} ${cell(r.opened, r.xsltproc)}`);
}
for (const r of rows) {
  const ratio = r.window / r.xsltproc;
  console.log(`Resmi→drawn ${r.name}: ${ratio.toFixed(2)}× xsltproc (target <= ${TARGET}×) ${ratio <= TARGET ? "met" : "NOT met"}`);
}
console.log(`load average during the run: ${loadavg().map((x) => x.toFixed(2)).join(" ")} on ${cpus().length} cores`);
