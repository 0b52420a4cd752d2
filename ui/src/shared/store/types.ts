// The interface state, its file entries and the actions.
import type { EBelgeDocument, EnvelopeInfo, SignatureVerdict, XsltData } from "../types/model";
import type { CheckFinding, CheckReport } from "../types/checks";

export type FileStatus = "loading" | "parsed" | "error";
export type ViewMode = "xslt" | "structured";

// The signature check of one file: started after the document is parsed, answered later.
// "pending" until then; "failed" when the host could not check it at all.
export type SignatureCheck =
  | { phase: "pending" }
  | { phase: "done"; verdict: SignatureVerdict }
  | { phase: "failed"; error: string };

export interface FileEntry {
  id: string;
  filePath: string;
  fileName: string;
  status: FileStatus;
  document: EBelgeDocument | null;
  xsltData: XsltData | null;
  error: string | null;
  // The document checks ("Denetim"); null until known, or when the host gave none.
  checks?: CheckReport | null;
  // The page's findings that came before the document's checks: they join them when those come.
  layoutFindings?: CheckFinding[];
  // Read entry.signature.phase === "done" ? entry.signature.verdict.status : … for the verdict.
  signature: SignatureCheck;
  // The GİB envelope the document came in. A user envelope is a tab of its own: parsed, with
  // this and no document.
  envelope?: EnvelopeInfo | null;
}

// While batches open documents in the background: the tab and view mode they would have shown
// had each document become the active tab as it started. Shown once no batch runs, unless the
// user chose a tab meanwhile.
export interface DeferredFocus {
  activeTabId: string | null;
  viewMode: ViewMode;
  userMoved: boolean;
}

export interface AppState {
  files: Record<string, FileEntry>;
  tabOrder: string[];
  activeTabId: string | null;
  viewMode: ViewMode;
  isDropActive: boolean;
  // The document list is shown in the main area instead of the active tab.
  isListOpen: boolean;
  // Null when no batch has opened a document in the background since the last BATCHES_ENDED.
  deferred?: DeferredFocus | null;
}

export type Action =
  // `background`: the tab is added without being shown (a later document of a batch), unless no tab is shown.
  | { type: "FILE_LOADING"; payload: { id: string; filePath: string; fileName: string; background?: boolean; envelope?: EnvelopeInfo | null } }
  // A user envelope (account opening or closing) read: its tab shows a summary.
  | { type: "ENVELOPE_SHOWN"; payload: { id: string } }
  | { type: "FILE_PARSED"; payload: { id: string; document: EBelgeDocument; xsltData: XsltData | null; checks?: CheckReport | null } }
  | { type: "FILE_ERROR"; payload: { id: string; error: string } }
  | { type: "SIGNATURE_CHECKED"; payload: { id: string; signature: SignatureCheck } }
  // The official page checked against the data: its findings (family "layout") join the checks'.
  | { type: "LAYOUT_CHECKED"; payload: { id: string; findings: CheckFinding[] } }
  // The document's checks, answered after the document (the host finishes them once it has
  // shown): the page's findings already known join them.
  | { type: "DOCUMENT_CHECKED"; payload: { id: string; checks: CheckReport } }
  | { type: "CLOSE_TAB"; payload: { id: string } }
  | { type: "SET_ACTIVE_TAB"; payload: { id: string } }
  | { type: "SET_VIEW"; payload: { viewMode: ViewMode } }
  | { type: "SET_DROP_ACTIVE"; payload: { isDropActive: boolean } }
  | { type: "CLOSE_OTHER_TABS"; payload: { id: string } }
  | { type: "CLOSE_ALL_TABS"; payload: Record<string, never> }
  | { type: "SET_LIST_OPEN"; payload: { isListOpen: boolean } }
  // No batch runs any more: the tab the batches would have left active is shown, unless the user chose one.
  | { type: "BATCHES_ENDED"; payload: Record<string, never> }
  // Several actions applied in one step, as if one after another (a frame's worth of a batch).
  | { type: "BATCH"; payload: { actions: Action[] } };

export type Dispatch = (action: Action) => void;
