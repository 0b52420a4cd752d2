import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { holdMotion, IDLE_AFTER_MS, motionRunning, paceLoopAnimations, subscribeMotion, watchMotion, whileModal } from "./motion";

const paused = () => document.documentElement.dataset.motion === "paused";

function setVisibility(state: "visible" | "hidden") {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  document.dispatchEvent(new Event("visibilitychange"));
}

describe("motion", () => {
  let stop: () => void = () => {};
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    vi.spyOn(document, "hasFocus").mockReturnValue(true);
    setVisibility("visible");
  });
  afterEach(() => {
    stop();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it("rests after a minute without input while focused, and wakes on the next input", () => {
    stop = watchMotion(window);
    vi.advanceTimersByTime(IDLE_AFTER_MS - 10_000);
    window.dispatchEvent(new Event("pointermove"));
    vi.advanceTimersByTime(IDLE_AFTER_MS - 1);
    expect(motionRunning()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(motionRunning()).toBe(false);
    expect(paused()).toBe(true);
    window.dispatchEvent(new Event("keydown"));
    expect(motionRunning()).toBe(true);
    expect(paused()).toBe(false);
  });

  it("rests a minute after focus left; the pointer passing by does not wake it, focus does", () => {
    stop = watchMotion(window);
    window.dispatchEvent(new Event("blur"));
    vi.advanceTimersByTime(30_000);
    window.dispatchEvent(new Event("pointermove")); // no sign of the user without focus
    vi.advanceTimersByTime(30_000);
    expect(motionRunning()).toBe(false);
    window.dispatchEvent(new Event("pointermove"));
    expect(motionRunning()).toBe(false);
    window.dispatchEvent(new Event("focus"));
    expect(motionRunning()).toBe(true);
  });

  it("rests at once while the page is hidden (window hidden or minimised)", () => {
    stop = watchMotion(window);
    setVisibility("hidden");
    expect(motionRunning()).toBe(false);
    setVisibility("visible");
    expect(motionRunning()).toBe(true);
  });

  it("rests while a modal dialog is open, however it ends, and tells its subscribers", async () => {
    stop = watchMotion(window);
    const seen: boolean[] = [];
    const unsubscribe = subscribeMotion(() => seen.push(motionRunning()));
    const release = holdMotion();
    const failing = whileModal(() => Promise.reject(new Error("dialog failed")));
    expect(motionRunning()).toBe(false);
    await expect(failing).rejects.toThrow("dialog failed");
    expect(motionRunning()).toBe(false); // the first dialog still holds it
    release();
    release(); // a second release changes nothing
    expect(motionRunning()).toBe(true);
    expect(seen).toEqual([false, true]);
    unsubscribe();
  });
});

describe("loop pacing", () => {
  const animation = (iterations: number, withRate = true) => {
    const timing = { iterations };
    const found: Record<string, unknown> = { effect: { getComputedTiming: () => timing } };
    if (withRate) found.frameRate = "auto";
    return found;
  };

  it("asks each endless loop, and whatever moves in a paced element, for the loops' frame rate; leaves one-shot animations alone", () => {
    const loop = animation(Infinity);
    const entrance = animation(1);
    const elsewhere = animation(Infinity, false); // a WebKit without frameRate
    const paced = document.createElement("section");
    paced.dataset.paced = "";
    const inside = document.createElement("span");
    paced.append(inside);
    const transition: Record<string, unknown> = { ...animation(1), effect: { target: inside, getComputedTiming: () => ({ iterations: 1 }) } };
    const running: unknown[] = [loop];
    const withAnimations = document as unknown as { getAnimations?: () => unknown[] };
    withAnimations.getAnimations = () => running;
    const stop = paceLoopAnimations(document, 24);
    expect(loop.frameRate).toBe(24);
    running.push(entrance, elsewhere, transition);
    document.dispatchEvent(new Event("animationstart"));
    expect(entrance.frameRate).toBe("auto");
    expect(transition.frameRate).toBe(24);
    expect("frameRate" in elsewhere).toBe(false);
    stop();
    const later = animation(Infinity);
    running.push(later);
    document.dispatchEvent(new Event("animationstart"));
    expect(later.frameRate).toBe("auto");
    delete withAnimations.getAnimations;
  });

  it("gives what moves inside an element with a rate of its own that rate, the nearest element's, never above the loops' rate; an element's rate for itself holds for its own animations alone", () => {
    const element = (paced: string, parent?: HTMLElement) => {
      const node = document.createElement("span");
      node.dataset.paced = paced;
      parent?.append(node);
      return node;
    };
    const on = (target: Element, iterations: number) => ({ ...animation(iterations), effect: { target, getComputedTiming: () => ({ iterations }) } });
    const showcase = element("");
    const selfPaced = element("", showcase);
    selfPaced.dataset.pacedSelf = "10";
    const cases: Array<[string, Record<string, unknown>, number]> = [
      ["a pulse with its own rate, inside a paced element", on(element("10", showcase), Infinity), 10],
      ["a transition under a map with its own rate", on(element("", element("8", showcase)), 1), 8],
      ["an endless loop with its own rate, alone", on(element("10"), Infinity), 10],
      ["a rate above the loops' rate", on(element("60"), Infinity), 24],
      ["a one-shot animation in a paced element with no rate", on(showcase, 1), 24],
      ["a fade of an element with a rate for itself", on(selfPaced, 1), 10],
      ["a move inside that element", on(element("", selfPaced), 1), 24],
    ];
    const withAnimations = document as unknown as { getAnimations?: () => unknown[] };
    withAnimations.getAnimations = () => cases.map(([, found]) => found);
    const stop = paceLoopAnimations(document, 24);
    expect(cases.map(([name, found]) => [name, found.frameRate])).toEqual(cases.map(([name, , rate]) => [name, rate]));
    stop();
    delete withAnimations.getAnimations;
  });
});
