// Where a looping mock-up stands in its cycle, from 0 up to (not including) 1, counted from
// the moment it came on screen, leaving out the time its loops rested (shared/theme/motion). Under
// reduced motion it stays at `rest`. The mock-up's drawing changes only at `marks` (points of
// the cycle, in [0, 1)), so the clock wakes only there: a render per change, not per frame.
import { useEffect, useState } from "react";
import { useMotionRunning } from "../../../shared/theme/motion";

/** The wait from `progress` to the next mark, as a share of the cycle (to the cycle's end after the last). */
export function shareToNextMark(progress: number, marks: readonly number[]): number {
  for (const mark of marks) if (mark > progress) return mark - progress;
  return 1 - progress;
}

export function useCycleProgress(durationMs: number, still: boolean, rest: number, marks: readonly number[]): number {
  const running = useMotionRunning();
  const [progress, setProgress] = useState(still ? rest : 0);
  const [clock] = useState(() => ({ elapsed: 0, since: 0 }));

  useEffect(() => {
    clock.elapsed = 0;
  }, [durationMs, still, clock]);

  useEffect(() => {
    if (still) {
      setProgress(rest);
      return;
    }
    if (!running) return;
    clock.since = performance.now() - clock.elapsed;
    let id: number | undefined;
    const tick = () => {
      const elapsed = performance.now() - clock.since;
      const now = (elapsed % durationMs) / durationMs;
      setProgress(now);
      // A millisecond past the mark, so that the drawing read at the wake sees the mark passed.
      id = window.setTimeout(tick, shareToNextMark(now, marks) * durationMs + 1);
    };
    tick();
    return () => {
      window.clearTimeout(id);
      clock.elapsed = performance.now() - clock.since;
    };
  }, [durationMs, still, rest, marks, running, clock]);
  return progress;
}

export const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

/** The points from `from` to `until` where a count of `steps` moves on (its first step excluded). */
export function stepMarks(from: number, until: number, steps: number): number[] {
  return Array.from({ length: steps }, (_, i) => from + ((i + 1) * (until - from)) / steps);
}

export function sortedMarks(...groups: number[][]): number[] {
  return [...new Set(groups.flat().filter((mark) => mark >= 0 && mark < 1))].sort((a, b) => a - b);
}
