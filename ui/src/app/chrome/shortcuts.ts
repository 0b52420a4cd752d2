// The window's keyboard shortcuts as a pure decision: which effect a key press has in a state.
import type { AppState } from "../../shared/store/types";

export type ShortcutEffect =
  | { kind: "open-picker" }
  | { kind: "close-tab"; id: string }
  | { kind: "activate-tab"; id: string }
  | { kind: "open-search" }
  | { kind: "toggle-list" }
  | { kind: "print" }
  | { kind: "save-pdf" };

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

// The effect of a key press, or null when the key is left alone (its default not suppressed).
// Key values are compared exactly: mod + Shift + "o" gives "O" and opens nothing.
export function shortcutEffect(press: KeyPress, state: AppState): ShortcutEffect | null | "suppress" {
  if (!press.ctrlKey && !press.metaKey) return null;
  const { tabOrder, activeTabId } = state;
  switch (press.key) {
    case "o":
      return { kind: "open-picker" };
    case "w":
      return activeTabId ? { kind: "close-tab", id: activeTabId } : "suppress";
    case "Tab": {
      const i = activeTabId ? tabOrder.indexOf(activeTabId) : -1;
      if (tabOrder.length < 2 || i < 0) return "suppress";
      const step = press.shiftKey ? -1 : 1;
      return { kind: "activate-tab", id: tabOrder[(i + step + tabOrder.length) % tabOrder.length] };
    }
    case "l":
      return tabOrder.length > 0 ? { kind: "toggle-list" } : "suppress";
    case "f": {
      if (state.isListOpen) return { kind: "open-search" };
      const entry = activeTabId ? state.files[activeTabId] : undefined;
      return entry && entry.status === "parsed" && entry.document ? { kind: "open-search" } : null;
    }
    case "p":
    case "S":
    case "s": {
      // Ctrl+P prints, Ctrl+Shift+S saves a PDF: only while a document is shown. The engine's own
      // printing of the window is never reached.
      const save = press.key !== "p";
      if (save !== press.shiftKey) return null;
      const entry = activeTabId ? state.files[activeTabId] : undefined;
      if (state.isListOpen || !entry || entry.status !== "parsed" || !entry.document) return "suppress";
      return save ? { kind: "save-pdf" } : { kind: "print" };
    }
    default:
      return null;
  }
}
