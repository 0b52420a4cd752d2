// The live dot: a 7 px dot whose ring swells and fades over the first half of each 1.8 s and
// rests for the second (theme.css draws it, pulse.ts moves it).
import { useRef } from "react";
import { type PulseShape, usePulse } from "./pulse";

export const LIVE_DOT_PULSE: PulseShape = {
  from: { scale: 0.467, opacity: 1 },
  to: { scale: 1, opacity: 0 },
  activeMs: 900,
  periodMs: 1800,
};

export function LiveDot() {
  const ring = useRef<HTMLSpanElement>(null);
  usePulse(ring, LIVE_DOT_PULSE);
  return (
    <span className="live-dot">
      <span ref={ring} className="live-dot__ring" />
    </span>
  );
}
