// Rings that pulse: each swells and fades over the first part of its period, then rests. A CSS
// loop is ticked, and its element drawn again, at every frame of its cycle, the frames where the
// ring holds still included, and keeps the page's frame clock running; here one timer moves every
// ring on screen at the pulse rate while any is moving, in the same frames (periods run from the
// same origin), and sleeps until the next pulse while all rest. The rings rest while the loops do
// (motion.ts) and under reduced motion: transparent, as between pulses.
import { useEffect, type RefObject } from "react";
import { motionRunning, PULSE_FRAME_RATE, subscribeMotion } from "./motion";

export interface PulseShape {
  /** The ring's scale and opacity where it starts, and where it ends as it fades. */
  from: { scale: number; opacity: number };
  to: { scale: number; opacity: number };
  /** How long the ring moves, and from one pulse's start to the next. */
  activeMs: number;
  periodMs: number;
}

/** CSS's ease-in-out, cubic-bezier(0.42, 0, 0.58, 1): x(t) solved for t by bisection, then y(t). */
export function easeInOut(x: number): number {
  const bezier = (t: number, p1: number, p2: number) => 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
  let low = 0;
  let high = 1;
  for (let i = 0; i < 20; i++) {
    const mid = (low + high) / 2;
    if (bezier(mid, 0.42, 0.58) < x) low = mid;
    else high = mid;
  }
  return bezier((low + high) / 2, 0, 1);
}

/** The ring's scale and opacity `elapsed` ms into its period, or null while it rests. */
export function pulseAt(shape: PulseShape, elapsed: number): { scale: number; opacity: number } | null {
  const share = (elapsed % shape.periodMs) / shape.activeMs;
  if (share >= 1) return null;
  const k = easeInOut(share);
  return {
    scale: shape.from.scale + (shape.to.scale - shape.from.scale) * k,
    opacity: shape.from.opacity + (shape.to.opacity - shape.from.opacity) * k,
  };
}

const FRAME_MS = 1000 / PULSE_FRAME_RATE;
const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";

interface Ring {
  element: HTMLElement;
  shape: PulseShape;
  moving: boolean;
}

const rings = new Set<Ring>();
let timer: ReturnType<typeof setTimeout> | undefined;

function rest(ring: Ring) {
  ring.moving = false;
  ring.element.style.removeProperty("transform");
  ring.element.style.removeProperty("opacity");
}

function stilled(): boolean {
  return !motionRunning() || (typeof window.matchMedia === "function" && window.matchMedia(REDUCED_MOTION).matches);
}

function tick() {
  timer = undefined;
  if (rings.size === 0) return;
  const now = performance.now();
  if (stilled()) {
    rings.forEach(rest);
    return;
  }
  let wait = Infinity;
  for (const ring of rings) {
    const state = pulseAt(ring.shape, now);
    if (state) {
      ring.moving = true;
      ring.element.style.transform = `scale(${state.scale.toFixed(3)})`;
      ring.element.style.opacity = state.opacity.toFixed(3);
      wait = Math.min(wait, FRAME_MS - (now % FRAME_MS));
    } else {
      if (ring.moving) rest(ring);
      wait = Math.min(wait, ring.shape.periodMs - (now % ring.shape.periodMs));
    }
  }
  timer = setTimeout(tick, Math.max(1, wait));
}

function restart() {
  clearTimeout(timer);
  timer = undefined;
  tick();
}

subscribeMotion(restart);
if (typeof window !== "undefined" && typeof window.matchMedia === "function") {
  window.matchMedia(REDUCED_MOTION).addEventListener?.("change", restart);
}

/** Makes the element behind `ring` pulse while it is on screen. */
export function usePulse(ring: RefObject<HTMLElement | null>, shape: PulseShape): void {
  useEffect(() => {
    const element = ring.current;
    if (!element) return;
    const entry: Ring = { element, shape, moving: false };
    rings.add(entry);
    restart();
    return () => {
      rings.delete(entry);
      rest(entry);
      if (rings.size === 0) {
        clearTimeout(timer);
        timer = undefined;
      }
    };
  }, [ring, shape]);
}
