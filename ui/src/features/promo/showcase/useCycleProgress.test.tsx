import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { holdMotion } from "../../../shared/theme/motion";
import { shareToNextMark, sortedMarks, stepMarks, useCycleProgress } from "./useCycleProgress";

describe("the cycle clock of the showcase slides", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "performance"] }));
  afterEach(() => vi.useRealTimers());

  it("finds the wait to the next mark, to the cycle's end after the last", () => {
    const marks = sortedMarks(stepMarks(0.2, 0.4, 2), [0.9, 0, 1.2]);
    expect(marks.map((mark) => Number(mark.toFixed(6)))).toEqual([0, 0.3, 0.4, 0.9]);
    expect(shareToNextMark(0, marks)).toBeCloseTo(0.3);
    expect(shareToNextMark(0.35, marks)).toBeCloseTo(0.05);
    expect(shareToNextMark(0.95, marks)).toBeCloseTo(0.05);
  });

  it("renders at the marks only, and stands still while the loops rest", () => {
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useCycleProgress(10_000, false, 0.6, [0.25, 0.5]);
    });
    const settled = renders;
    act(() => vi.advanceTimersByTime(2_000));
    expect(renders).toBe(settled); // nothing changes between marks
    act(() => vi.advanceTimersByTime(600));
    expect(result.current).toBeGreaterThanOrEqual(0.25);
    expect(result.current).toBeLessThan(0.5);

    let release = () => {};
    act(() => {
      release = holdMotion();
    });
    const held = result.current;
    act(() => vi.advanceTimersByTime(30_000));
    expect(result.current).toBe(held);
    act(() => release());
    // 2.6 s ran before the rest; the half-way mark comes 2.4 s after it ended.
    act(() => vi.advanceTimersByTime(2_300));
    expect(result.current).toBeLessThan(0.5);
    act(() => vi.advanceTimersByTime(200));
    expect(result.current).toBeGreaterThanOrEqual(0.5);
  });

  it("stays at rest under reduced motion", () => {
    const { result } = renderHook(() => useCycleProgress(10_000, true, 0.6, [0.25]));
    act(() => vi.advanceTimersByTime(20_000));
    expect(result.current).toBe(0.6);
  });
});
