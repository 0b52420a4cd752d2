// A tab's title is whole when it fits and else cut in the middle, keeping the number's prefix and
// its last digits; the tooltip holds the whole number and the path.
import { describe, expect, it } from "vitest";
import type { FileEntry } from "../../shared/store/types";
import type { EBelgeDocument } from "../../shared/types/model";
import { CUT_MARK, fitTitle, tabTooltip } from "./tabText";

// A code font: every character 7.25 px wide.
const mono = (text: string) => [...text].length * 7.25;

describe("fitTitle", () => {
  it.each([
    ["a 16-character number in room for it", "KYI2025000000123", 160, "KYI2025000000123"],
    ["a number one pixel too wide", "MUH2022000008765", 115, "MUH2022…0008765"],
    ["a number in half the room", "KYI2025000004321", 60, "KYI…4321"],
    ["a long file name keeps its extension", "e-arsiv-fatura-aralik-2025-son.xml", 120, "e-arsiv…-son.xml"],
  ])("%s", (_, text, room, shown) => {
    const fitted = fitTitle(text, room, mono);
    expect(fitted).toBe(shown);
    expect(mono(fitted)).toBeLessThanOrEqual(room);
  });

  it("keeps the last four digits of every number in a tab's room, however the widths fall", () => {
    for (const width of [6.5, 7.25, 7.8, 8.4]) {
      const measure = (text: string) => [...text].length * width;
      for (const number of ["GIB2025000000001", "ABC2024123456789", "EAR2023000000042"]) {
        const fitted = fitTitle(number, 80, measure);
        expect(measure(fitted)).toBeLessThanOrEqual(80);
        expect(fitted.endsWith(number.slice(-4))).toBe(true);
        expect(fitted.startsWith(number.slice(0, 3))).toBe(true);
        expect(fitted.includes(CUT_MARK)).toBe(fitted !== number);
      }
    }
  });
});

describe("tabTooltip", () => {
  const entry = (id: string | null) =>
    ({ id: "t", filePath: "/home/u/Belgeler/a.xml", fileName: "a.xml", status: "parsed", document: id === null ? null : ({ id } as EBelgeDocument) }) as unknown as FileEntry;

  it("names the whole number and the path, or the path alone before the number is known", () => {
    expect(tabTooltip(entry("KYI2025000000123"))).toBe("KYI2025000000123\n/home/u/Belgeler/a.xml");
    expect(tabTooltip(entry(null))).toBe("/home/u/Belgeler/a.xml");
  });
});
