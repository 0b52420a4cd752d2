// The drag counter: absorbs the enter/leave pairs of child elements so the drop overlay shows
// from the first enter until the pointer leaves the window or the files are dropped.

export interface DragCounter {
  enter(): void;
  leave(): void;
  drop(): void;
}

export function createDragCounter(setDropActive: (active: boolean) => void): DragCounter {
  let count = 0;
  return {
    enter() {
      count += 1;
      if (count === 1) setDropActive(true);
    },
    leave() {
      count -= 1;
      if (count === 0) setDropActive(false);
    },
    drop() {
      count = 0;
      setDropActive(false);
    },
  };
}

// Installs the counter on the window's drag events; each handler suppresses the default.
export function installDragCounter(target: Window, counter: DragCounter): () => void {
  const handlers: [string, (e: Event) => void][] = [
    ["dragenter", (e) => { e.preventDefault(); counter.enter(); }],
    ["dragleave", (e) => { e.preventDefault(); counter.leave(); }],
    ["dragover", (e) => { e.preventDefault(); }],
    ["drop", (e) => { e.preventDefault(); counter.drop(); }],
  ];
  for (const [name, handler] of handlers) target.addEventListener(name, handler);
  return () => {
    for (const [name, handler] of handlers) target.removeEventListener(name, handler);
  };
}
