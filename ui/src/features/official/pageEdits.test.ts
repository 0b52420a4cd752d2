import { describe, expect, it } from "vitest";
import { STYLE_BLOCK, wrapOfficialPage } from "./pageEdits";
// The cases the host's page edits are tested against as well.
import fixture from "../../../../tests/fixtures/official/page_edits.json";

describe("wrapOfficialPage", () => {
  it("uses the same style block as the host", () => {
    expect(STYLE_BLOCK).toBe(fixture.styleBlock);
  });

  it.each(fixture.cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(wrapOfficialPage(c.input)).toBe(c.expected);
  });
});
