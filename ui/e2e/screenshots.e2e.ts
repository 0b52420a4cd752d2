// Screenshots of the shell's states at two window sizes, written to ui/screenshots/ for a person
// to look at. Run with: TELVARO_SCREENSHOTS=1 npx vitest run --project e2e e2e/screenshots.e2e.ts
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fixture, startHarness, type Harness } from "./harness";

const SIZES = [
  { width: 1200, height: 800 },
  { width: 800, height: 600 },
];

describe.skipIf(!process.env.TELVARO_SCREENSHOTS)("screenshots", () => {
  let h: Harness;
  let work: string;
  beforeAll(async () => {
    work = mkdtempSync(path.join(tmpdir(), "telvaro-shots-"));
    h = await startHarness();
  });
  afterAll(async () => {
    await h?.close();
    rmSync(work, { recursive: true, force: true });
  });
  const poll = <T>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 30_000, interval: 50 });
  const statuses = () => h.page.getByRole("tab").evaluateAll((t) => t.map((e) => e.getAttribute("data-status")).join());

  for (const size of SIZES) {
    const tag = `${size.width}x${size.height}`;

    it(`empty, loading, error and several tabs at ${tag}`, async () => {
      await h.openApp(size);
      await h.screenshot(`${tag}-1-empty`);

      h.holdHost();
      await h.emitOpenFiles([fixture("invoice-stylesheet.xml")]);
      await h.page.getByTestId("loading-skeleton").waitFor();
      await h.screenshot(`${tag}-2-loading`);
      h.releaseHost();
      await poll(statuses).toBe("parsed");

      const broken = path.join(work, "bozuk-fatura-2025-000123.xml");
      writeFileSync(broken, "<Invoice>\n  <cbc:ID>1</cbc:ID>\n</Invoic>");
      await h.emitFileDrop([broken]);
      await poll(statuses).toBe("parsed,error");
      await h.screenshot(`${tag}-3-error`);

      await h.emitOpenFiles([
        fixture("invoice-signed.xml"),
        fixture("despatch-advice.xml"),
        fixture("invoice-withholding.xml"),
        fixture("sample-invoice.xml"),
      ]);
      await poll(statuses).toBe("parsed,error,parsed,parsed,parsed,parsed");
      await h.screenshot(`${tag}-4-tabs`);

      // The first document carries its own stylesheet: the official view.
      await h.page.getByRole("tab").first().click();
      await h.page.getByRole("button", { name: "Resmi" }).click();
      await h.page.waitForTimeout(1500); // let the frame render its page
      await h.screenshot(`${tag}-4b-official`);

      await h.page.evaluate(() => window.dispatchEvent(new DragEvent("dragenter", { dataTransfer: new DataTransfer() })));
      await h.page.getByText("Dosyaları buraya bırakın").waitFor();
      await h.screenshot(`${tag}-5-drop`);
    });
  }
});
