import { describe, expect, it } from "vitest";
import { compareSectionKeys } from "../search";
import { allowanceChargeText, hiddenSearchSources } from "./searchTexts";
import { makeDespatch, makeInvoice, manyLines, money } from "./testDocuments";

describe("hidden search sources", () => {
  it("come in key order across lines, allowances and notes", () => {
    const ac = (j: number) => ({ charge_indicator: j % 2 === 0, reason: null, multiplier_factor: null, amount: money("1"), base_amount: null });
    const lines = manyLines(12, (n) => ({
      sellers_item_id: `S${n}`,
      buyers_item_id: `B${n}`,
      item_description: `D${n}`,
      allowance_charges: Array.from({ length: n === 3 ? 11 : 1 }, (_, j) => ac(j)),
    }));
    const keys = hiddenSearchSources(makeInvoice({ lines, notes: Array.from({ length: 11 }, (_, i) => `not ${i}`) })).map((s) => s.sectionKey);
    expect([...keys].sort(compareSectionKeys)).toEqual(keys);
    expect(keys.slice(0, 6)).toEqual(["3-line-0-ac-0", "3-line-0-buyerid", "3-line-0-code", "3-line-0-desc", "3-line-0-id", "3-line-0-name"]);
    expect(keys.at(-1)).toBe("5-note-10");
  });

  it("hold only the notes of a despatch advice", () => {
    expect(hiddenSearchSources(makeDespatch({ notes: ["a"] }))).toEqual([{ sectionKey: "5-note-0", text: "a", lineIndex: null }]);
  });

  it.each([
    [{ charge_indicator: false, reason: null, multiplier_factor: "10" }, "İskonto (%10)"],
    [{ charge_indicator: true, reason: "", multiplier_factor: null }, "Masraf"],
    [{ charge_indicator: true, reason: "Nakliye", multiplier_factor: "2.5" }, "Nakliye (%2.5)"],
    // UBL's fraction: 0.20 is twenty per cent.
    [{ charge_indicator: false, reason: "Kampanya", multiplier_factor: "0.20" }, "Kampanya (%20)"],
  ])("allowance row text %#", (partial, text) => {
    expect(allowanceChargeText({ ...partial, amount: money("1"), base_amount: null })).toBe(text);
  });
});
