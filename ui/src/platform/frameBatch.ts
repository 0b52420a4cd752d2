// Applies queued actions once per frame instead of one render per action. React batches the
// dispatches made inside one callback into one render, so a frame costs one render however many
// documents finished during it.
import type { Action, Dispatch } from "../store/types";

// Calls `flush` once, soon: at the next animation frame, or after a short timeout when the
// window gets no frames (hidden or minimised windows).
export type Scheduler = (flush: () => void) => void;

export const frameScheduler: Scheduler = (flush) => {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    flush();
  };
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(once);
  setTimeout(once, 50);
};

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
    for (const action of actions) target(action);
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
