// The detailed view's search over a long invoice in the real window: its hidden texts are indexed
// in the search worker, loaded from the page's own origin under its content security policy.
// Run by scripts/ci/40-desktop-e2e.sh (xvfb-run -a, GSETTINGS_BACKEND=memory).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { WAIT, repoRoot, useViewers, waitForTab } from "./harness.mjs";

// 1,200 lines: 6,000 texts, past the size the page counts itself.
const LINES = 1200;
let work;
let invoice;
before(() => {
  work = mkdtempSync(path.join(tmpdir(), "telvaro-search-worker-"));
  invoice = path.join(work, `invoice-${LINES}.xml`);
  const made = spawnSync("python3", [path.join(repoRoot, "bench/gen_invoice.py"), String(LINES), invoice]);
  assert.equal(made.status, 0, String(made.stderr));
});
after(() => rmSync(work, { recursive: true, force: true }));

const workerScript = () => readdirSync(path.join(repoRoot, "build/ui-dist/assets")).find((f) => f.startsWith("sourceSearch.worker-"));

describe("search worker", () => {
  const start = useViewers();

  test("starts from the page's origin and answers a query from the texts it indexed", async () => {
    const { driver } = await start({ args: [invoice] });
    await waitForTab(driver, `GEN${String(LINES).padStart(13, "0")}`);
    const script = workerScript();
    assert.ok(script, "no search worker among the built assets");
    const answer = await driver.executeAsyncScript(
      `const [url, done] = arguments;
       const worker = new Worker(url);
       worker.onerror = (e) => done({ error: String(e.message || 'worker failed') });
       worker.onmessage = ({ data }) => { worker.terminate(); done({ sources: [...data.sources], counts: [...data.counts] }); };
       worker.postMessage({ type: 'texts', joined: ['Ürün çeşit', 'IŞIK ışık', 'şirket ŞİRKET'].join('\\u0000') });
       worker.postMessage({ type: 'query', id: 1, query: 'ş' });`,
      `/assets/${script}`,
    );
    assert.deepEqual(answer, { sources: [0, 1, 2], counts: [1, 2, 2] });
  });

  test("finds the last line's item code and marks it on the lines table's last page", async () => {
    const { driver } = await start({ args: [invoice] });
    await waitForTab(driver, `GEN${String(LINES).padStart(13, "0")}`);
    const code = `STK-${String(LINES).padStart(6, "0")}`;
    // Ctrl+F's event, sent until the detailed view is there to open its bar.
    await driver.wait(
      async () => driver.executeScript(
        `if (!document.querySelector('.search-bar-input')) document.dispatchEvent(new Event('open-search'));
         return !!document.querySelector('[data-testid="detailed-view"] .search-bar-input');`,
      ),
      WAIT,
      "the search bar did not open",
    );
    await driver.executeScript(
      `const input = document.querySelector('.search-bar-input');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);
       input.dispatchEvent(new Event('input', { bubbles: true }));`,
      code.toLowerCase(),
    );
    await driver.wait(
      async () => (await driver.executeScript("return document.querySelector('mark.search-highlight-current')?.textContent")) === code,
      WAIT,
      "the code's hit was never marked",
    );
    const shown = await driver.executeScript(
      `return { id: document.querySelector('mark.search-highlight-current').dataset.matchId,
                counter: document.querySelector('.search-bar-counter').textContent,
                pager: document.querySelector('[data-testid="lines-pager"] .dv-pager__info').textContent }`,
    );
    assert.deepEqual(shown, { id: `3-line-${LINES - 1}-code:0`, counter: "1 / 1", pager: `${LINES} kalem · sayfa 24/24` });
  });
});
