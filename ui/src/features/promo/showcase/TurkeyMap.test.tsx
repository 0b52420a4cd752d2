import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { TurkeyMap } from "./TurkeyMap";
import { PROVINCES } from "./provinces";

const filledWeights = (progress: number) => {
  const { container } = render(<TurkeyMap progress={progress} />);
  return [...container.querySelectorAll(".tr-map__cell.is-filled")].map((c) => Number(c.getAttribute("data-weight")));
};

describe("province map", () => {
  it("holds 81 provinces with weights from 0 to 14, each drawn as a cell", () => {
    expect(new Set(PROVINCES.map((p) => p.plate)).size).toBe(81);
    expect(PROVINCES.every((p) => Number.isInteger(p.weight) && p.weight >= 0 && p.weight <= 14)).toBe(true);
    const { container } = render(<TurkeyMap progress={0} />);
    const cells = container.querySelectorAll(".tr-map__cell");
    expect(cells).toHaveLength(81);
    for (const cell of cells) expect(cell.getAttribute("d")).toMatch(/^M[\d.]/);
  });

  it("fills each province once the cycle passes its weight in hundredths, and drains from 80 %", () => {
    const atFive = filledWeights(0.05);
    expect(atFive.length).toBe(PROVINCES.filter((p) => p.weight <= 5).length);
    expect(Math.max(...atFive)).toBe(5);
    expect(filledWeights(0.14)).toHaveLength(81);
    expect(filledWeights(0.79)).toHaveLength(81);
    expect(filledWeights(0.8)).toHaveLength(0);
  });
});
