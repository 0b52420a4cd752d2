import { describe, expect, it } from "vitest";
import { sheetBreaks } from "./sheetBreaks";

// Rows of `height` one under the other from `top`.
const rows = (count: number, height: number, top = 0) => Array.from({ length: count }, (_, i) => ({ top: top + i * height, height }));

describe("sheetBreaks", () => {
  it.each([
    ["all on one sheet", rows(10, 50), 20, 1000, []],
    ["a row that would cross the sheet's end starts the next, the header before it", rows(10, 300), 20, 1000, [3, 6, 9]],
    ["a row ending on the sheet's end stays; the repeated header takes its room", rows(8, 240, 40), 100, 1000, [4, 7]],
    ["rows under a tall heading move to the second sheet sooner", rows(4, 100, 850), 30, 1000, [1]],
    ["a row taller than a sheet runs over, and the next goes on where it ends",
      [{ top: 0, height: 2500 }, { top: 2500, height: 40 }, { top: 2540, height: 480 }], 20, 1000, [2]],
    ["a first row that does not fit under the heading starts the second sheet", rows(2, 100, 950), 20, 1000, [0]],
    ["no rows", [], 20, 1000, []],
  ])("%s", (_n, boxes, header, sheet, expected) => {
    expect(sheetBreaks(boxes, header, sheet)).toEqual(expected);
  });
});
