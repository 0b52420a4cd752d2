// @vitest-environment node
// The import boundaries of eslint.config.js refuse what they should and let through what the
// layers need: each case is one import written into a file of the given layer.
import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { beforeAll, describe, expect, it } from "vitest";

const uiRoot = fileURLToPath(new URL("..", import.meta.url));
const eslint = new ESLint({ cwd: uiRoot });

async function refusals(file: string, source: string): Promise<string[]> {
  const [result] = await eslint.lintText(`${source}\nexport const probe = 1;\n`, { filePath: `${uiRoot}${file}` });
  return result.messages.map((m) => `${m.ruleId}: ${m.message}`);
}

describe("import boundaries", () => {
  // Loading the configuration and the parser takes a while on a busy machine: once, before the cases.
  beforeAll(() => refusals("src/format/Probe.ts", ""), 60_000);

  it.each([
    ["a view takes a promotion itself", "src/views/detailed/Probe.tsx", 'import { CtaSlot } from "../../promo/CtaSlot";'],
    ["the official view imports the detailed one", "src/views/official/Probe.tsx", 'import { LinesTable } from "../detailed/LinesTable";'],
    ["the toolbar imports a document view", "src/views/toolbar/Probe.tsx", 'import { OfficialView } from "../official/OfficialView";'],
    ["the chrome takes a promotion itself", "src/chrome/Probe.tsx", 'import { ShowcaseCarousel } from "../promo/ShowcaseCarousel";'],
    ["the chrome imports a view", "src/chrome/Probe.tsx", 'import { DetailedView } from "../views/detailed/DetailedView";'],
    ["a promotion imports a view", "src/promo/Probe.tsx", 'import { SearchBar } from "../views/toolbar/SearchBar";'],
    ["the host bridge imports the store", "src/platform/Probe.ts", 'import { appReducer } from "../store/reducer";'],
    ["the store imports the chrome", "src/store/Probe.ts", 'import { Header } from "../chrome/Header";'],
    ["search imports a view", "src/search/Probe.ts", 'import { LinesTable } from "../views/detailed/LinesTable";'],
    ["display forms import search", "src/format/Probe.ts", 'import { foldCase } from "../search";'],
    ["printing reaches into a document view", "src/views/print/Probe.ts", 'import { PrintDocument } from "../detailed/DetailedView";'],
    ["the chrome runs a print job itself", "src/chrome/Probe.ts", 'import { runPrintJob } from "../views/print/printJobs";'],
    ["product code imports a test helper", "src/views/Probe.tsx", 'import { renderWithStore } from "../test/renderWithStore";'],
  ])("refuses: %s", async (_, file, source) => {
    const found = await refusals(file, source);
    expect(found).toHaveLength(1);
    expect(found[0]).toMatch(/^boundaries\/dependencies: /);
  });

  it.each([
    ["a view uses search and the store", "src/views/official/Probe.tsx", 'import { findMatches } from "../../search";\nimport { useAppState } from "../../store/AppProvider";'],
    ["the detailed view uses the shared toolbar and a state view", "src/views/detailed/Probe.tsx", 'import { SearchBar } from "../toolbar/SearchBar";\nimport { ErrorView } from "../ErrorView";'],
    ["the toolbar and both views use the print actions", "src/views/toolbar/Probe.tsx", 'import { usePrintActions } from "../print/usePrintActions";'],
    ["the layout fills the slots with promotions", "src/views/AppLayout.tsx", 'import { CtaSlot } from "../promo/CtaSlot";\nimport { Header } from "../chrome/Header";'],
    ["the host bridge reports through the store's action shapes", "src/platform/Probe.ts", 'import type { Dispatch } from "../store/types";'],
    ["a test reaches across layers", "src/chrome/Probe.test.tsx", 'import { AppLayout } from "../views/AppLayout";\nimport { renderWithStore } from "../test/renderWithStore";'],
  ])("allows: %s", async (_, file, source) => {
    expect(await refusals(file, source)).toEqual([]);
  });
});
