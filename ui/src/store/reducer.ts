// The pure transition function of the interface store: (state, action) -> new state.
// Unchanged file entries are shared between the old and the new state.
import type { Action, AppState, FileEntry } from "./types";

export const initialState: AppState = {
  files: {},
  tabOrder: [],
  activeTabId: null,
  viewMode: "xslt",
  isDropActive: false,
};

export function appReducer(state: AppState, action: Action): AppState {
  switch (action.type) {
    case "FILE_LOADING": {
      const { id, filePath, fileName } = action.payload;
      const entry: FileEntry = {
        id, filePath, fileName, status: "loading", document: null, xsltData: null, error: null,
        signature: { phase: "pending" },
      };
      // A repeated id replaces its entry but keeps one tab, so the two stay the same set.
      const tabOrder = state.tabOrder.includes(id) ? state.tabOrder : [...state.tabOrder, id];
      return { ...state, files: { ...state.files, [id]: entry }, tabOrder, activeTabId: id };
    }
    case "FILE_PARSED": {
      const { id, document, xsltData } = action.payload;
      const entry = state.files[id];
      if (!entry) return state; // closed while it loaded
      const files = { ...state.files, [id]: { ...entry, status: "parsed" as const, document, xsltData, error: null } };
      const viewMode = state.activeTabId === id ? (xsltData ? "xslt" : "structured") : state.viewMode;
      return { ...state, files, viewMode };
    }
    case "FILE_ERROR": {
      const { id, error } = action.payload;
      const entry = state.files[id];
      if (!entry) return state;
      return { ...state, files: { ...state.files, [id]: { ...entry, status: "error", error } } };
    }
    case "SIGNATURE_CHECKED": {
      const { id, signature } = action.payload;
      const entry = state.files[id];
      if (!entry) return state; // closed while it was checked
      return { ...state, files: { ...state.files, [id]: { ...entry, signature } } };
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
      return { ...state, files, tabOrder, activeTabId };
    }
    case "SET_ACTIVE_TAB":
      return { ...state, activeTabId: action.payload.id };
    case "SET_VIEW":
      return { ...state, viewMode: action.payload.viewMode };
    case "SET_DROP_ACTIVE":
      return { ...state, isDropActive: action.payload.isDropActive };
    default:
      return state;
  }
}
