// Whether the page's looping decorations (the live dot, the skeleton, the spinner, the insight
// panel, the showcase) may move. They rest while the page is hidden (window hidden or minimised),
// while a modal dialog is open, and once the window has gone a minute without focus or, focused,
// a minute without the user's pointer or keys: every frame of a loop costs the web engine and the
// window a repaint, so an idle window must draw none. The root element carries the state as
// data-motion="paused", which sets --loop-state for every CSS loop (theme.css); looping code
// asks useMotionRunning().
import { useSyncExternalStore } from "react";

export const IDLE_AFTER_MS = 60_000;

type Listener = () => void;

const listeners = new Set<Listener>();
let hidden = false;
let idle = false;
let modals = 0;
let running = true;

function publish() {
  const next = !hidden && !idle && modals === 0;
  if (next === running) return;
  running = next;
  if (typeof document !== "undefined") {
    if (running) delete document.documentElement.dataset.motion;
    else document.documentElement.dataset.motion = "paused";
  }
  for (const listener of [...listeners]) listener();
}

export function motionRunning(): boolean {
  return running;
}

export function subscribeMotion(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Holds the loops still while a modal dialog is open; the returned call lets them go. */
export function holdMotion(): () => void {
  modals += 1;
  publish();
  let released = false;
  return () => {
    if (released) return;
    released = true;
    modals -= 1;
    publish();
  };
}

/** Runs `work` (a modal dialog) with the loops held still until it settles. */
export async function whileModal<T>(work: () => Promise<T>): Promise<T> {
  const release = holdMotion();
  try {
    return await work();
  } finally {
    release();
  }
}

const INPUT_EVENTS = ["pointermove", "pointerdown", "keydown", "wheel", "touchstart"] as const;

/**
 * Follows the window: visibility, focus and the user's input. One timer runs while the page is
 * awake and checks, when it fires, whether the last sign of life is a minute old. Returns the
 * call that stops watching (and wakes the loops).
 */
export function watchMotion(win: Window = window, idleAfterMs = IDLE_AFTER_MS): () => void {
  const doc = win.document;
  let focused = doc.hasFocus();
  let lastActive = performance.now();
  let timer: ReturnType<typeof setTimeout> | undefined;

  const arm = (ms: number) => {
    clearTimeout(timer);
    timer = setTimeout(check, ms);
  };
  function check() {
    timer = undefined;
    const quiet = performance.now() - lastActive;
    if (quiet >= idleAfterMs) {
      idle = true;
      publish();
    } else {
      arm(idleAfterMs - quiet);
    }
  }
  const wake = () => {
    lastActive = performance.now();
    if (idle) {
      idle = false;
      publish();
    }
    if (timer === undefined) arm(idleAfterMs);
  };
  // Without focus the pointer passing over the window is no sign of the user: only focus wakes.
  const onInput = () => {
    if (focused) wake();
  };
  const onFocus = () => {
    focused = true;
    wake();
  };
  const onBlur = () => {
    focused = false;
  };
  const onVisibility = () => {
    hidden = doc.visibilityState === "hidden";
    if (!hidden) wake();
    publish();
  };

  onVisibility();
  arm(idleAfterMs);
  const options = { capture: true, passive: true };
  for (const type of INPUT_EVENTS) win.addEventListener(type, onInput, options);
  win.addEventListener("focus", onFocus);
  win.addEventListener("blur", onBlur);
  doc.addEventListener("visibilitychange", onVisibility);
  return () => {
    clearTimeout(timer);
    for (const type of INPUT_EVENTS) win.removeEventListener(type, onInput, options);
    win.removeEventListener("focus", onFocus);
    win.removeEventListener("blur", onBlur);
    doc.removeEventListener("visibilitychange", onVisibility);
    hidden = false;
    idle = false;
    publish();
  };
}

/**
 * The frame rate of the looping decorations. Where WebKit lets an animation ask for its own
 * rate (the viewer turns that on), every endless CSS loop, and every animation or transition
 * inside an element marked data-paced (the showcase's mock-ups), asks for this one: the page
 * then draws that many frames a second instead of the display's 60. An element may name a lower
 * rate of its own (data-paced="10"), for what moves inside it: the nearest rate wins.
 * Entrances and the other one-shot animations of the interface keep the display's rate.
 */
export const LOOP_FRAME_RATE = 20;

/**
 * The rate of the small pulses (the status dot's, the live badge's): a ring of a few pixels
 * that grows and fades over more than a second changes under a pixel from one frame to the
 * next at this rate, and each frame the page draws costs it and the window a repaint.
 */
export const PULSE_FRAME_RATE = 10;

/**
 * The rate of everything that moves in the empty window's showcase: its slide changes, the
 * mock-ups' entrances and moves. The showcase runs for as long as the window stays empty, and
 * without a GPU each of its frames repaints a part of a 760 px stage; a move of a few dozen
 * pixels over half a second still reads as a move at this rate.
 */
export const SHOWCASE_FRAME_RATE = 15;

/**
 * The rate of the long fades of large blocks (a mock-up fading in or out over most of a second,
 * the notifications' glow): each of their frames repaints the whole block, and an opacity step
 * at this rate reads as a fade. An element asks it for its own animations alone with
 * data-paced-self, leaving what moves inside it at its rate.
 */
export const FADE_FRAME_RATE = 10;

/** The rate `animation` should ask for, or undefined to leave it at the display's. */
function pacedRate(animation: Animation, fps: number): number | undefined {
  const target = (animation.effect as KeyframeEffect | null)?.target;
  if (typeof target?.closest === "function") {
    const self = Number((target as HTMLElement).dataset?.pacedSelf);
    if (self > 0) return Math.min(self, fps);
    const rated = target.closest<HTMLElement | SVGElement>('[data-paced]:not([data-paced=""])');
    const own = Number(rated?.dataset.paced);
    if (own > 0) return Math.min(own, fps);
    if (target.closest("[data-paced]")) return fps;
  }
  return animation.effect?.getComputedTiming().iterations === Infinity ? fps : undefined;
}

type Paced = Animation & { frameRate?: number | string };

function paceLoops(doc: Document, fps: number) {
  if (typeof doc.getAnimations !== "function") return;
  for (const animation of doc.getAnimations() as Paced[]) {
    if (!("frameRate" in animation)) continue;
    const rate = pacedRate(animation, fps);
    if (rate !== undefined && animation.frameRate !== rate) animation.frameRate = rate;
  }
}

/** Paces each such animation as it starts; returns the call that stops. Nothing where WebKit has no frameRate. */
export function paceLoopAnimations(doc: Document = document, fps = LOOP_FRAME_RATE): () => void {
  const onStart = () => paceLoops(doc, fps);
  doc.addEventListener("animationstart", onStart, true);
  doc.addEventListener("transitionrun", onStart, true);
  onStart();
  return () => {
    doc.removeEventListener("animationstart", onStart, true);
    doc.removeEventListener("transitionrun", onStart, true);
  };
}

/** Whether looping decorations may move now; re-renders when that changes. */
export function useMotionRunning(): boolean {
  return useSyncExternalStore(subscribeMotion, motionRunning, motionRunning);
}
