// The pure transition function of the interface store: (state, action) -> new state.
// Unchanged file entries are shared between the old and the new state.
import type { CheckFinding, CheckReport } from "../types/checks";
import type { EnvelopeInfo } from "../types/model";
import type { Action, AppState, DeferredFocus, FileEntry } from "./types";

export const initialState: AppState = {
  files: {},
  tabOrder: [],
  activeTabId: null,
  viewMode: "xslt",
  isDropActive: false,
  isListOpen: false,
  deferred: null,
};

// The entries the file actions make; shared by the one-action and the many-action paths.
function loadingEntry({ id, filePath, fileName, envelope }: { id: string; filePath: string; fileName: string; envelope?: EnvelopeInfo | null }): FileEntry {
  const entry: FileEntry = {
    id, filePath, fileName, status: "loading", document: null, xsltData: null, error: null,
    signature: { phase: "pending" },
  };
  if (envelope) entry.envelope = envelope;
  return entry;
}

// The answers about a file already open: each changes its entry, if it is still open.
type AnswerAction = Extract<
  Action,
  { type: "FILE_PARSED" | "FILE_ERROR" | "SIGNATURE_CHECKED" | "ENVELOPE_SHOWN" | "LAYOUT_CHECKED" | "DOCUMENT_CHECKED" }
>;

function answered(entry: FileEntry, action: AnswerAction): FileEntry {
  switch (action.type) {
    case "FILE_PARSED": {
      const { document, xsltData, checks } = action.payload;
      return { ...entry, status: "parsed", document, xsltData, error: null, ...(checks ? { checks } : {}) };
    }
    case "FILE_ERROR":
      return { ...entry, status: "error", error: action.payload.error };
    case "SIGNATURE_CHECKED":
      return { ...entry, signature: action.payload.signature };
    case "ENVELOPE_SHOWN":
      return { ...entry, status: "parsed", document: null, xsltData: null, error: null };
    case "LAYOUT_CHECKED": {
      // Before the document's checks: kept until they come.
      if (!entry.checks) return { ...entry, layoutFindings: action.payload.findings };
      const checks = withLayoutFindings(entry.checks, action.payload.findings);
      return checks !== entry.checks ? { ...entry, checks } : entry;
    }
    case "DOCUMENT_CHECKED": {
      const layout = entry.layoutFindings ?? entry.checks?.findings.filter((f) => f.family === "layout") ?? [];
      const { layoutFindings: _joined, ...rest } = entry;
      return { ...rest, checks: layout.length ? withLayoutFindings(action.payload.checks, layout) : action.payload.checks };
    }
  }
}

// The checks with the page's findings in place of those of a page checked before; the counts and
// the status follow. The same report when the findings are those it has.
export function withLayoutFindings(report: CheckReport, layout: CheckFinding[]): CheckReport {
  const own = report.findings.filter((f) => f.family !== "layout");
  const before = report.findings.filter((f) => f.family === "layout");
  if (JSON.stringify(before) === JSON.stringify(layout)) return report;
  const findings = [...own, ...layout];
  const count = (severity: CheckFinding["severity"]) => findings.filter((f) => f.severity === severity).length;
  const counts = { errors: count("error"), warnings: count("warning"), infos: count("info") };
  const status = counts.errors > 0 ? "errors" : counts.warnings > 0 ? "warnings" : "ok";
  return { ...report, status, counts, findings };
}

// The focus rules a document's actions follow, for the tab shown and for the one a batch would
// have shown (`deferred`); shared by the one-action and the many-action paths.

// A document starts loading. A background one leaves the shown tab alone, unless none is shown.
function focusOnLoading(state: AppState, id: string, background: boolean | undefined): AppState {
  const was = state.deferred;
  if (!background) {
    return { ...state, activeTabId: id, deferred: was ? { ...was, activeTabId: id } : was };
  }
  const deferred: DeferredFocus = { activeTabId: id, viewMode: was?.viewMode ?? state.viewMode, userMoved: was?.userMoved ?? false };
  return { ...state, activeTabId: state.activeTabId ?? id, deferred };
}

// A document is parsed: the view mode follows it when it is the tab shown (or would be).
function focusOnParsed(state: AppState, id: string, hasPage: boolean): AppState {
  const mode = hasPage ? "xslt" : "structured";
  let s = state;
  if (s.activeTabId === id) s = { ...s, viewMode: mode };
  if (s.deferred?.activeTabId === id) s = { ...s, deferred: { ...s.deferred, viewMode: mode } };
  return s;
}

// The tab at `i` of `order` was closed: a closed active tab gives way to its right neighbour, or
// to the new last tab.
function afterClose(active: string | null, id: string, i: number, order: string[]): string | null {
  if (active !== id) return active;
  return order.length === 0 ? null : order[Math.min(i, order.length - 1)];
}

function focusOnClose(state: AppState, id: string, i: number, order: string[]): AppState {
  const d = state.deferred;
  return {
    ...state,
    activeTabId: afterClose(state.activeTabId, id, i, order),
    isListOpen: state.isListOpen && order.length > 0,
    deferred: d && d.activeTabId === id ? { ...d, activeTabId: afterClose(id, id, i, order) } : d,
  };
}

// After an answer: a document parsed in the tab shown (or the one a batch would show) opens in
// the official view when it has a stylesheet.
function focusAfter(state: AppState, action: AnswerAction): AppState {
  return action.type === "FILE_PARSED" ? focusOnParsed(state, action.payload.id, !!action.payload.xsltData) : state;
}

export function appReducer(state: AppState, action: Action): AppState {
  switch (action.type) {
    case "FILE_LOADING": {
      const { id } = action.payload;
      const entry = loadingEntry(action.payload);
      // A repeated id replaces its entry but keeps one tab, so the two stay the same set.
      const tabOrder = state.tabOrder.includes(id) ? state.tabOrder : [...state.tabOrder, id];
      return focusOnLoading({ ...state, files: { ...state.files, [id]: entry }, tabOrder }, id, action.payload.background);
    }
    case "FILE_PARSED":
    case "FILE_ERROR":
    case "SIGNATURE_CHECKED":
    case "LAYOUT_CHECKED":
    case "DOCUMENT_CHECKED":
    case "ENVELOPE_SHOWN": {
      const { id } = action.payload;
      const entry = state.files[id];
      if (!entry) return state; // closed while it was read or checked
      const next = answered(entry, action);
      if (next === entry) return state;
      return focusAfter({ ...state, files: { ...state.files, [id]: next } }, action);
    }
    case "CLOSE_TAB": {
      const { id } = action.payload;
      const i = state.tabOrder.indexOf(id);
      if (i < 0) return state;
      const tabOrder = state.tabOrder.filter((t) => t !== id);
      const files = { ...state.files };
      delete files[id];
      return focusOnClose({ ...state, files, tabOrder }, id, i, tabOrder);
    }
    case "SET_ACTIVE_TAB": {
      // Choosing a tab shows it, also from the document list; a running batch then leaves it shown.
      const d = state.deferred;
      return { ...state, activeTabId: action.payload.id, isListOpen: false, deferred: d ? { ...d, userMoved: true } : d };
    }
    case "CLOSE_OTHER_TABS": {
      const { id } = action.payload;
      const entry = state.files[id];
      if (!entry) return state;
      const d = state.deferred;
      return {
        ...state, files: { [id]: entry }, tabOrder: [id], activeTabId: id,
        deferred: d ? { ...d, activeTabId: id, userMoved: true } : d,
      };
    }
    case "CLOSE_ALL_TABS":
      return { ...state, files: {}, tabOrder: [], activeTabId: null, isListOpen: false, deferred: null };
    case "BATCHES_ENDED": {
      const d = state.deferred;
      if (!d) return state;
      if (d.userMoved || (d.activeTabId !== null && !state.files[d.activeTabId])) return { ...state, deferred: null };
      return { ...state, activeTabId: d.activeTabId, viewMode: d.viewMode, deferred: null };
    }
    case "BATCH":
      return applyActions(state, action.payload.actions);
    case "SET_LIST_OPEN":
      return { ...state, isListOpen: action.payload.isListOpen && state.tabOrder.length > 0 };
    case "SET_VIEW": {
      const d = state.deferred;
      const { viewMode } = action.payload;
      return { ...state, viewMode, deferred: d ? { ...d, viewMode } : d };
    }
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
        s = focusOnLoading(s, id, action.payload.background);
        break;
      }
      case "FILE_PARSED":
      case "FILE_ERROR":
      case "SIGNATURE_CHECKED":
      case "LAYOUT_CHECKED":
      case "DOCUMENT_CHECKED":
      case "ENVELOPE_SHOWN": {
        const { id } = action.payload;
        const f = own();
        const entry = f[id];
        if (!entry) break;
        f[id] = answered(entry, action);
        s = focusAfter(s, action);
        break;
      }
      case "CLOSE_TAB": {
        const { id } = action.payload;
        const f = own();
        const i = order.lastIndexOf(id);
        if (i < 0) break;
        order.splice(i, 1);
        delete f[id];
        s = focusOnClose(s, id, i, order);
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
