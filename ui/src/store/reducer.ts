// The pure transition function of the interface store: (state, action) -> new state.
// Unchanged file entries are shared between the old and the new state.
import type { Action, AppState, FileEntry, ViewMode } from "./types";

export const initialState: AppState = {
  files: {},
  tabOrder: [],
  activeTabId: null,
  viewMode: "xslt",
  isDropActive: false,
  isListOpen: false,
};

// The entries the file actions make; shared by the one-action and the many-action paths.
function loadingEntry({ id, filePath, fileName }: { id: string; filePath: string; fileName: string }): FileEntry {
  return {
    id, filePath, fileName, status: "loading", document: null, xsltData: null, error: null,
    signature: { phase: "pending" },
  };
}

// The answers about a file already open: each changes its entry, if it is still open.
type AnswerAction = Extract<Action, { type: "FILE_PARSED" | "FILE_ERROR" | "SIGNATURE_CHECKED" }>;

function answered(entry: FileEntry, action: AnswerAction): FileEntry {
  switch (action.type) {
    case "FILE_PARSED": {
      const { document, xsltData } = action.payload;
      return { ...entry, status: "parsed", document, xsltData, error: null };
    }
    case "FILE_ERROR":
      return { ...entry, status: "error", error: action.payload.error };
    case "SIGNATURE_CHECKED":
      return { ...entry, signature: action.payload.signature };
  }
}

// A document parsed in the active tab opens in the official view when it has a stylesheet.
function viewAfter(state: AppState, action: AnswerAction): ViewMode {
  if (action.type !== "FILE_PARSED" || state.activeTabId !== action.payload.id) return state.viewMode;
  return action.payload.xsltData ? "xslt" : "structured";
}

export function appReducer(state: AppState, action: Action): AppState {
  switch (action.type) {
    case "FILE_LOADING": {
      const { id } = action.payload;
      const entry = loadingEntry(action.payload);
      // A repeated id replaces its entry but keeps one tab, so the two stay the same set.
      const tabOrder = state.tabOrder.includes(id) ? state.tabOrder : [...state.tabOrder, id];
      return { ...state, files: { ...state.files, [id]: entry }, tabOrder, activeTabId: id };
    }
    case "FILE_PARSED":
    case "FILE_ERROR":
    case "SIGNATURE_CHECKED": {
      const { id } = action.payload;
      const entry = state.files[id];
      if (!entry) return state; // closed while it was read or checked
      return { ...state, files: { ...state.files, [id]: answered(entry, action) }, viewMode: viewAfter(state, action) };
    }
    case "CLOSE_TAB": {
      const { id } = action.payload;
      const i = state.tabOrder.indexOf(id);
      if (i < 0) return state;
      const tabOrder = state.tabOrder.filter((t) => t !== id);
      const files = { ...state.files };
      delete files[id];
      let activeTabId = state.activeTabId;
      if (activeTabId === id) {
        activeTabId = tabOrder.length === 0 ? null : tabOrder[Math.min(i, tabOrder.length - 1)];
      }
      const isListOpen = state.isListOpen && tabOrder.length > 0;
      return { ...state, files, tabOrder, activeTabId, isListOpen };
    }
    case "SET_ACTIVE_TAB":
      // Choosing a tab shows it, also from the document list.
      return { ...state, activeTabId: action.payload.id, isListOpen: false };
    case "CLOSE_OTHER_TABS": {
      const { id } = action.payload;
      const entry = state.files[id];
      if (!entry) return state;
      return { ...state, files: { [id]: entry }, tabOrder: [id], activeTabId: id };
    }
    case "CLOSE_ALL_TABS":
      return { ...state, files: {}, tabOrder: [], activeTabId: null, isListOpen: false };
    case "BATCH":
      return applyActions(state, action.payload.actions);
    case "SET_LIST_OPEN":
      return { ...state, isListOpen: action.payload.isListOpen && state.tabOrder.length > 0 };
    case "SET_VIEW":
      return { ...state, viewMode: action.payload.viewMode };
    case "SET_DROP_ACTIVE":
      return { ...state, isDropActive: action.payload.isDropActive };
    default:
      return state;
  }
}

// The same result as applying `actions` one after another, but the file map and the tab order
// are copied once for the whole list instead of once per action.
export function applyActions(state: AppState, actions: Action[]): AppState {
  let s = state;
  let files: Record<string, FileEntry> | null = null;
  let order: string[] = [];
  const own = () => {
    if (files) return files;
    order = [...s.tabOrder];
    return (files = { ...s.files });
  };
  const settle = () => {
    if (files) s = { ...s, files, tabOrder: order };
    files = null;
  };
  for (const action of actions) {
    switch (action.type) {
      case "FILE_LOADING": {
        const { id } = action.payload;
        const f = own();
        if (!Object.hasOwn(f, id)) order.push(id);
        f[id] = loadingEntry(action.payload);
        s = { ...s, activeTabId: id };
        break;
      }
      case "FILE_PARSED":
      case "FILE_ERROR":
      case "SIGNATURE_CHECKED": {
        const { id } = action.payload;
        const f = own();
        const entry = f[id];
        if (!entry) break;
        f[id] = answered(entry, action);
        const viewMode = viewAfter(s, action);
        if (viewMode !== s.viewMode) s = { ...s, viewMode };
        break;
      }
      case "CLOSE_TAB": {
        const { id } = action.payload;
        const f = own();
        const i = order.lastIndexOf(id);
        if (i < 0) break;
        order.splice(i, 1);
        delete f[id];
        let activeTabId = s.activeTabId;
        if (activeTabId === id) activeTabId = order.length === 0 ? null : order[Math.min(i, order.length - 1)];
        s = { ...s, activeTabId, isListOpen: s.isListOpen && order.length > 0 };
        break;
      }
      default:
        settle();
        s = appReducer(s, action);
    }
  }
  settle();
  return s;
}
