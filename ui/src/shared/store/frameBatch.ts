// Applies queued actions once per frame instead of one render per action. React batches the
// dispatches made inside one callback into one render, so a frame costs one render however many
// documents finished during it.
import type { Action, Dispatch } from "./types";

// Calls `flush` once, soon: at the next animation frame, or after a short timeout when the
// window gets no frames (hidden or minimised windows).
export type Scheduler = (flush: () => void) => void;

// A scheduler for one kind of update: the next animation frame, but not sooner than `minInterval`
// ms after its previous flush, so a long batch leaves the window free for input between updates.
export function createFrameScheduler(minInterval = 0): Scheduler {
  let last = -Infinity;
  return (flush) => {
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      last = performance.now();
      flush();
    };
    const wait = Math.max(0, last + minInterval - performance.now());
    const onFrame = () => (typeof requestAnimationFrame === "function" ? requestAnimationFrame(once) : once());
    if (wait > 0) setTimeout(onFrame, wait);
    else onFrame();
    setTimeout(once, wait + 50);
  };
}

export const frameScheduler: Scheduler = createFrameScheduler();

export interface FrameDispatch {
  dispatch: Dispatch;
  // Applies what is queued now.
  flush(): void;
}

export function createFrameDispatch(target: Dispatch, schedule: Scheduler = frameScheduler): FrameDispatch {
  let queue: Action[] = [];
  let scheduled = false;
  const flush = () => {
    scheduled = false;
    const actions = queue;
    queue = [];
    if (actions.length === 1) target(actions[0]);
    else if (actions.length > 1) target({ type: "BATCH", payload: { actions } });
  };
  return {
    dispatch(action) {
      queue.push(action);
      if (!scheduled) {
        scheduled = true;
        schedule(() => {
          if (scheduled) flush();
        });
      }
    },
    flush,
  };
}
