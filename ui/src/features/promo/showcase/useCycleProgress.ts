// Where a looping mock-up stands in its cycle, from 0 up to (not including) 1, counted from
// the moment it came on screen. Under reduced motion it stays at `rest`.
import { useEffect, useState } from "react";

const TICK_MS = 50;

export function useCycleProgress(durationMs: number, still: boolean, rest: number): number {
  const [progress, setProgress] = useState(still ? rest : 0);
  useEffect(() => {
    if (still) {
      setProgress(rest);
      return;
    }
    const start = performance.now();
    setProgress(0);
    const id = window.setInterval(() => {
      setProgress(((performance.now() - start) % durationMs) / durationMs);
    }, TICK_MS);
    return () => window.clearInterval(id);
  }, [durationMs, still, rest]);
  return progress;
}

export const clamp01 = (value: number) => Math.min(1, Math.max(0, value));
