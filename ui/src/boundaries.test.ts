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
  beforeAll(() => refusals("src/shared/format/Probe.ts", ""), 60_000);

  it.each([
    ["a feature reaches into another feature", "src/features/official/Probe.tsx", 'import { InvoiceLinesTable } from "../detailed/lines/InvoiceLinesTable";'],
    ["a feature reaches into search's state", "src/features/tabs/Probe.tsx", 'import { useSearchState } from "../search/searchState";'],
    ["a view takes a promotion's inside", "src/features/detailed/Probe.tsx", 'import { CtaSlot } from "../promo/CtaSlot";'],
    ["a feature imports the app", "src/features/tabs/Probe.tsx", 'import { AppLayout } from "../../app/AppLayout";'],
    ["a feature imports the window's frame", "src/features/documents/Probe.tsx", 'import { Header } from "../../app/chrome/Header";'],
    ["shared code imports a feature", "src/shared/format/Probe.ts", 'import { foldCase } from "../../features/search";'],
    ["the store imports a feature", "src/shared/store/Probe.ts", 'import { TabStrip } from "../../features/tabs";'],
    ["the primitives import the store", "src/shared/primitives/Probe.tsx", 'import { useAppState } from "../store/AppProvider";'],
    ["the types import display forms", "src/shared/types/Probe.ts", 'import { formatAmount } from "../format";'],
    ["the host bridge imports the store", "src/platform/Probe.ts", 'import { appReducer } from "../shared/store/reducer";'],
    ["the host bridge names the store's actions", "src/platform/Probe.ts", 'import type { Action } from "../shared/store/types";'],
    ["the host bridge takes code from the shared types", "src/platform/Probe.ts", 'import { nothing } from "../shared/types/model";'],
    ["the host bridge imports a feature", "src/platform/Probe.ts", 'import { runPrintJob } from "../features/print";'],
    ["product code imports a test helper", "src/features/detailed/Probe.tsx", 'import { renderWithStore } from "../../test/renderWithStore";'],
  ])("refuses: %s", async (_, file, source) => {
    const found = await refusals(file, source);
    expect(found).toHaveLength(1);
    expect(found[0]).toMatch(/^boundaries\/dependencies: /);
  });

  it.each([
    ["a feature uses another feature's index", "src/features/official/Probe.tsx", 'import { SearchBar } from "../search";\nimport { usePrintActions } from "../print";'],
    ["a feature uses shared code and the host bridge", "src/features/documents/Probe.tsx", 'import { useAppState } from "../../shared/store/AppProvider";\nimport { formatAmount } from "../../shared/format";\nimport { failureText } from "../../platform/failureText";'],
    ["a feature uses its own inside", "src/features/detailed/Probe.tsx", 'import { InvoiceLinesTable } from "./lines/InvoiceLinesTable";'],
    ["the app composes features and the frame", "src/app/Probe.tsx", 'import { CtaSlot } from "../features/promo";\nimport { Header } from "./chrome/Header";\nimport { createPlatform } from "../platform/platform";'],
    ["the store loads through the host bridge", "src/shared/store/Probe.ts", 'import type { Platform } from "../../platform/platform";'],
    ["the host bridge names the documents' shapes", "src/platform/Probe.ts", 'import type { EBelgeDocument } from "../shared/types/model";'],
    ["a test reaches across layers", "src/features/tabs/Probe.test.tsx", 'import { AppLayout } from "../../app/AppLayout";\nimport { renderWithStore } from "../../test/renderWithStore";\nimport { InvoiceLinesTable } from "../detailed/lines/InvoiceLinesTable";'],
  ])("allows: %s", async (_, file, source) => {
    expect(await refusals(file, source)).toEqual([]);
  });
});
