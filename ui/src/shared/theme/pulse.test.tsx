import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { holdMotion } from "./motion";
import { LIVE_DOT_PULSE, LiveDot } from "./LiveDot";
import { easeInOut, pulseAt, type PulseShape } from "./pulse";

describe("pulsing rings", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] }));
  afterEach(() => vi.useRealTimers());

  it("eases in and out as CSS's ease-in-out does", () => {
    expect(easeInOut(0)).toBeCloseTo(0, 5);
    expect(easeInOut(1)).toBeCloseTo(1, 5);
    expect(easeInOut(0.5)).toBeCloseTo(0.5, 5);
    expect(easeInOut(0.25) + easeInOut(0.75)).toBeCloseTo(1, 5);
    expect(easeInOut(0.25)).toBeCloseTo(0.129, 2); // slow at the start
  });

  it("moves from its start to its end over the active part of each period, and rests after", () => {
    const shape: PulseShape = { from: { scale: 0.5, opacity: 1 }, to: { scale: 1, opacity: 0 }, activeMs: 900, periodMs: 1800 };
    const cases: Array<[number, { scale: number; opacity: number } | null]> = [
      [0, { scale: 0.5, opacity: 1 }],
      [450, { scale: 0.75, opacity: 0.5 }],
      [900, null],
      [1799, null],
      [1800, { scale: 0.5, opacity: 1 }],
      [1800 * 7 + 450, { scale: 0.75, opacity: 0.5 }],
    ];
    for (const [elapsed, expected] of cases) {
      const state = pulseAt(shape, elapsed);
      if (expected === null) expect(state, `${elapsed} ms`).toBeNull();
      else {
        expect(state?.scale, `${elapsed} ms`).toBeCloseTo(expected.scale, 5);
        expect(state?.opacity, `${elapsed} ms`).toBeCloseTo(expected.opacity, 5);
      }
    }
  });

  it("draws the rings at the pulse rate while they move, nothing while they rest, and rests with the loops", () => {
    const { container, unmount } = render(
      <>
        <LiveDot />
        <LiveDot />
      </>,
    );
    const rings = [...container.querySelectorAll<HTMLElement>(".live-dot__ring")];
    expect(rings).toHaveLength(2);
    const changes: number[] = [];
    const observer = new MutationObserver((records) => changes.push(records.length));
    rings.forEach((ring) => observer.observe(ring, { attributes: true, attributeFilter: ["style"] }));

    // Into the next period: both rings move together, one timer for both.
    act(() => vi.advanceTimersByTime(LIVE_DOT_PULSE.periodMs - (performance.now() % LIVE_DOT_PULSE.periodMs)));
    expect(rings.map((ring) => Number(ring.style.opacity))).toEqual([1, 1]);
    expect(vi.getTimerCount()).toBe(1);
    act(() => vi.advanceTimersByTime(450));
    expect(Number(rings[0].style.opacity)).toBeGreaterThan(0.3);
    expect(Number(rings[0].style.opacity)).toBeLessThan(0.7);
    expect(rings[1].style.transform).toBe(rings[0].style.transform);

    // The rest: the rings are back at their look from the stylesheet, and nothing is written.
    act(() => vi.advanceTimersByTime(500));
    expect(rings.map((ring) => ring.style.opacity)).toEqual(["", ""]);
    observer.takeRecords();
    changes.length = 0;
    act(() => vi.advanceTimersByTime(LIVE_DOT_PULSE.periodMs - LIVE_DOT_PULSE.activeMs - 100));
    expect(changes.length + observer.takeRecords().length).toBe(0);

    // Held still (a modal dialog): no pulse and no timer until released.
    const release = holdMotion();
    act(() => vi.advanceTimersByTime(LIVE_DOT_PULSE.periodMs * 2));
    expect(rings[0].style.opacity).toBe("");
    expect(vi.getTimerCount()).toBe(0);
    act(() => release());
    act(() => vi.advanceTimersByTime(LIVE_DOT_PULSE.periodMs));
    expect(vi.getTimerCount()).toBe(1);

    observer.disconnect();
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
