import { describe, expect, it } from "vitest";
import { formatMultiplierFactor } from "./multiplierFactor";

describe("formatMultiplierFactor", () => {
  it.each([
    ["0.20", "20"],
    ["0.2", "20"],
    [".15", "15"],
    ["0.075", "7,5"],
    ["0.12345", "12,345"],
    ["0", "0"],
    ["0.00", "0"],
    ["1", "100"],
    ["1.00", "100"],
    ["0.5000", "50"],
    // Already a percentage, or not a plain number: as written.
    ["10", "10"],
    ["2.5", "2.5"],
    ["1.5", "1.5"],
    ["abc", "abc"],
    ["-0.2", "-0.2"],
    ["0,20", "0,20"],
  ])("%s gives %s", (factor, shown) => {
    expect(formatMultiplierFactor(factor)).toBe(shown);
  });
});
