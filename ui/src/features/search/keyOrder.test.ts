import { describe, expect, it } from "vitest";
import { compareSectionKeys } from "./keyOrder";

describe("compareSectionKeys", () => {
  it.each([
    ["0-header-id", "1-supplier-name"],
    ["1-supplier-web", "2-customer-name"],
    ["2-customer-addid-0", "2-customer-address"],
    ["3-line-2-name", "3-line-10-id"],
    ["3-line-9-name", "3-line-10-ac-0"],
    ["3-line-2-ac-0", "3-line-2-buyerid"],
    ["3-line-2-ac-2", "3-line-2-ac-10"],
    ["3-line-2-buyerid", "3-line-2-code"],
    ["3-line-2-code", "3-line-2-desc"],
    ["3-line-2-desc", "3-line-2-id"],
    ["3-line-2-id", "3-line-2-name"],
    ["3-line-99999-name", "4-totals-line"],
    ["4-totals-tax-2", "4-totals-tax-10"],
    ["4-totals-payable", "5-note-0"],
    ["5-note-9", "5-note-10"],
    ["5-note-10", "6-sig-algo"],
    ["10-x", "11-x"],
    ["9-x", "10-x"],
    // a key that is a prefix of the other comes first
    ["3-line", "3-line-0"],
    ["0-header-id", "0-header-idx"],
  ])("%s < %s", (a, b) => {
    expect(compareSectionKeys(a, b)).toBeLessThan(0);
    expect(compareSectionKeys(b, a)).toBeGreaterThan(0);
  });

  it("treats equal keys as equal", () => {
    expect(compareSectionKeys("3-line-5-name", "3-line-5-name")).toBe(0);
  });

  it("sorts a shuffled set of keys into document order", () => {
    const ordered = [
      "0-header-date", "0-header-id", "1-supplier-name", "1-supplier-taxid", "2-customer-name",
      "3-line-0-name", "3-line-1-ac-0", "3-line-1-name", "3-line-10-id", "3-line-100-desc",
      "4-totals-inclusive", "4-totals-tax-0", "5-note-1", "5-note-12", "6-sig-name",
    ];
    const shuffled = [...ordered].reverse();
    shuffled.push(shuffled.shift()!);
    expect(shuffled.sort(compareSectionKeys)).toEqual(ordered);
  });
});
