// The file handler: turns a batch of paths into tabs, expanding archives and folding repeated
// documents of the same batch. It reports only through `dispatch`.
//
// The host is asked for the next documents while earlier ones are still answering (a few calls in
// flight, shared by all batches), but the actions go out strictly in path order, one document
// after another, exactly as if each file were read only once the previous one was done. Actions
// are applied to the store together, a few times a second.
import { createFrameDispatch, createFrameScheduler, type FrameDispatch, type Scheduler } from "./frameBatch";
import type { Action, Dispatch, SignatureCheck } from "./types";
import type { CheckReport } from "../types/checks";
import type { EnvelopeInfo, EnvelopeOpening } from "../types/model";
import type { DocumentParser, ParseResult } from "../../platform/documentParser";
import { failureText, fileNameOf, isInterfaceException } from "../../platform/failureText";
import type { DialogFilter, Platform } from "../../platform/platform";

export interface BatchProgress {
  done: number;
  total: number;
}

// The documents of the running batches, finished and known so far; null when none runs.
export interface ProgressSource {
  get(): BatchProgress | null;
  subscribe(listener: () => void): () => void;
}

export interface FileHandler {
  openFiles(paths: string[], dispatch: Dispatch): Promise<void>;
  openFilePicker(dispatch: Dispatch): Promise<void>;
  // Stops the running batches from starting further documents; what is open stays.
  cancel?(): void;
  progress?: ProgressSource;
}

export const DIALOG_FILTERS: DialogFilter[] = [
  { name: "e-Belge Dosyaları", extensions: ["xml", "zip"] },
  { name: "XML Dosyalari", extensions: ["xml"] },
  { name: "ZIP Arsivleri", extensions: ["zip"] },
];

export const ZIP_OPEN_FAILED = "ZIP dosyasi acilamadi";
export const ENVELOPE_OPEN_FAILED = "Zarf açılamadı";
export const DOCUMENT_NOT_READ = "Belge ayristirilamadi";
export const SIGNATURE_NOT_CHECKED = "İmza denetlenemedi";

export interface FileHandlerOptions {
  newId?: () => string;
  // Documents asked of the host at once, over all batches.
  concurrency?: number;
  schedule?: Scheduler;
}

// Cores plus one: the host runs each call on its own worker thread.
export function defaultConcurrency(): number {
  const cores = typeof navigator !== "undefined" ? navigator.hardwareConcurrency : 0;
  return Math.max(1, Math.min(16, (cores || 2) + 1));
}

// At most `slots` tasks run at once; the others wait in the order they asked.
function createLimiter(slots: number) {
  let active = 0;
  const waiting: (() => void)[] = [];
  return async function run<T>(task: () => Promise<T>): Promise<T> {
    if (active < slots) active++;
    else await new Promise<void>((resolve) => waiting.push(resolve)); // the slot is handed over
    try {
      return await task();
    } finally {
      const next = waiting.shift();
      if (next) next();
      else active--;
    }
  };
}

type Outcome =
  | { kind: "document"; result: ParseResult }
  | { kind: "archive"; paths: string[] }
  | { kind: "archive-failed"; failure: unknown }
  // A GİB envelope: its documents open as an archive's entries do.
  | { kind: "envelope"; opening: EnvelopeOpening }
  | { kind: "cancelled" };

// One top-level batch: its cancel flag and its counts.
interface Batch {
  cancelled: boolean;
  done: number;
  total: number;
  // A document of the batch has been shown: the later ones load in the background, so the window
  // does not switch to each in turn; the last one is shown once no batch runs (BATCHES_ENDED).
  shown: boolean;
  // Documents asked of the host so far: all but the first are read with their checks in the
  // reply, one host call each, since none of them is drawn the moment it arrives.
  reads: number;
}

function loading(batch: Batch, id: string, path: string, envelope: EnvelopeInfo | null): Action {
  const background = batch.shown;
  batch.shown = true;
  const payload = { id, filePath: path, fileName: fileNameOf(path), background };
  return { type: "FILE_LOADING", payload: envelope ? { ...payload, envelope } : payload };
}

function isOpening(value: unknown): value is EnvelopeOpening {
  const v = value as EnvelopeOpening | null;
  return !!v && typeof v === "object" && !!v.envelope && typeof v.envelope === "object" && Array.isArray(v.documents);
}

// While documents pour in, the store (the tab strip, "Belgeler", the view) takes them four times
// a second: each update draws the window again, which costs more than the documents it brings;
// the progress, a small drawing of its own, moves ten times a second.
const STORE_FRAME_MS = 250;
const PROGRESS_FRAME_MS = 100;

const isArchive = (path: string) => path.toLowerCase().endsWith(".zip");

export function createFileHandler(
  platform: Platform,
  parser: DocumentParser,
  options: FileHandlerOptions | (() => string) = {},
): FileHandler {
  const opts = typeof options === "function" ? { newId: options } : options;
  const newId = opts.newId ?? (() => crypto.randomUUID());
  const slots = Math.max(1, opts.concurrency ?? defaultConcurrency());
  const schedule = opts.schedule ?? createFrameScheduler(STORE_FRAME_MS);
  const scheduleProgress = opts.schedule ?? createFrameScheduler(PROGRESS_FRAME_MS);
  const limit = createLimiter(slots);
  // Signature checks run beside the parsing, on fewer slots of their own, so a large batch is
  // never held up by them nor floods the host with them.
  const verifyLimit = createLimiter(Math.max(1, Math.floor(slots / 2)));
  const framed = new WeakMap<Dispatch, FrameDispatch>();

  // Progress over the running batches, told to listeners at most once per frame.
  const running = new Set<Batch>();
  const listeners = new Set<() => void>();
  let snapshot: BatchProgress | null = null;
  let notifyPending = false;
  const notify = () => {
    if (notifyPending) return;
    notifyPending = true;
    scheduleProgress(() => {
      notifyPending = false;
      let done = 0;
      let total = 0;
      for (const b of running) {
        done += b.done;
        total += b.total;
      }
      const next = running.size ? { done, total } : null;
      if (next?.done === snapshot?.done && next?.total === snapshot?.total) return;
      snapshot = next;
      for (const listener of listeners) listener();
    });
  };

  // Waiters for the moment no batch is reading any more.
  let idle: (() => void)[] = [];
  const readingDone = () => (running.size === 0 ? Promise.resolve() : new Promise<void>((resolve) => idle.push(resolve)));
  const releaseIfIdle = () => {
    if (running.size > 0) return;
    const waiting = idle;
    idle = [];
    for (const resolve of waiting) resolve();
  };

  function start(path: string, batch: Batch): Promise<Outcome> {
    return limit(async (): Promise<Outcome> => {
      if (batch.cancelled) return { kind: "cancelled" };
      if (!isArchive(path)) {
        const result = await parser.parseFile(path, { background: batch.reads++ > 0 });
        if (!result.envelope || !platform.openEnvelope) return { kind: "document", result };
        try {
          const opening = await platform.openEnvelope(path);
          if (!isOpening(opening)) return { kind: "archive-failed", failure: ENVELOPE_OPEN_FAILED };
          return { kind: "envelope", opening };
        } catch (failure) {
          return { kind: "archive-failed", failure };
        }
      }
      try {
        const inner = await platform.extractFromZip(path);
        // A reply that is no list of paths is a failed archive like any other.
        if (!Array.isArray(inner)) return { kind: "archive-failed", failure: ZIP_OPEN_FAILED };
        return { kind: "archive", paths: inner };
      } catch (failure) {
        return { kind: "archive-failed", failure };
      }
    });
  }

  function archiveFailed(path: string, failure: unknown, dispatch: Dispatch, batch: Batch) {
    const id = newId();
    dispatch(loading(batch, id, path, null));
    const error = isInterfaceException(failure) && failure.message ? failure.message : ZIP_OPEN_FAILED;
    dispatch({ type: "FILE_ERROR", payload: { id, error } });
  }

  function documentDone(id: string, path: string, result: ParseResult, dispatch: Dispatch, seen: Set<string>) {
    if (result.error || !result.document) {
      dispatch({ type: "FILE_ERROR", payload: { id, error: result.error || DOCUMENT_NOT_READ } });
      return;
    }
    const uuid = result.document.uuid ?? "";
    // An empty uuid identifies nothing: documents without one are never folded together.
    if (uuid !== "" && seen.has(uuid)) {
      dispatch({ type: "CLOSE_TAB", payload: { id } });
      return;
    }
    if (uuid !== "") seen.add(uuid);
    dispatch({ type: "FILE_PARSED", payload: { id, document: result.document, xsltData: result.xsltData, ...(result.checks ? { checks: result.checks } : {}) } });
    // Not awaited: the document shows first and the batch goes on; the checks and the verdict follow.
    if (result.checksLater) void deliverChecks(id, result.checksLater, dispatch);
    void checkSignature(id, path, dispatch);
  }

  async function deliverChecks(id: string, later: Promise<CheckReport | null>, dispatch: Dispatch) {
    const checks = await later;
    if (checks) dispatch({ type: "DOCUMENT_CHECKED", payload: { id, checks } });
  }

  async function checkSignature(id: string, path: string, dispatch: Dispatch) {
    // After the frame that paints the parsed document, and once no batch is still reading: a
    // batch is listed first and its verdicts follow, instead of every check sharing the host
    // and the bridge with the documents still to come.
    await new Promise((resolve) => setTimeout(resolve, 0));
    await readingDone();
    let signature: SignatureCheck;
    try {
      const verdict = await verifyLimit(() => platform.verifySignature(path));
      signature = verdict && typeof verdict.status === "string"
        ? { phase: "done", verdict }
        : { phase: "failed", error: SIGNATURE_NOT_CHECKED };
    } catch (failure) {
      signature = { phase: "failed", error: failureText(failure) || SIGNATURE_NOT_CHECKED };
    }
    dispatch({ type: "SIGNATURE_CHECKED", payload: { id, signature } });
  }

  // One list of paths with its own seen set; an archive's documents are such a list of their own,
  // and so are an envelope's, each tab knowing the envelope it came in.
  async function runList(paths: string[], dispatch: Dispatch, batch: Batch, envelope: EnvelopeInfo | null = null) {
    const seen = new Set<string>();
    const pending: (Promise<Outcome> | undefined)[] = [];
    const ahead = slots * 2;
    let started = 0;
    for (let i = 0; i < paths.length && !batch.cancelled; i++) {
      for (; started < paths.length && started < i + ahead; started++) pending[started] = start(paths[started], batch);
      const path = paths[i];
      let finished = 1; // an archive that opens counts as its documents instead
      try {
        if (isArchive(path)) {
          const outcome = await pending[i]!;
          pending[i] = undefined;
          if (outcome.kind === "cancelled") break;
          if (outcome.kind === "archive") {
            finished = 0;
            batch.total += outcome.paths.length - 1;
            notify();
            await runList(outcome.paths, dispatch, batch);
          } else if (outcome.kind === "archive-failed") {
            archiveFailed(path, outcome.failure, dispatch, batch);
          }
        } else {
          // The tab shows its loading state from the moment it is the next one in order.
          const id = newId();
          const wasShown = batch.shown;
          dispatch(loading(batch, id, path, envelope));
          const outcome = await pending[i]!;
          pending[i] = undefined;
          if (outcome.kind === "document") documentDone(id, path, outcome.result, dispatch, seen);
          else if (outcome.kind === "envelope" && outcome.opening.documents.length === 0) {
            // A user envelope holds no e-document: its tab shows what it asks for.
            batch.shown = wasShown;
            dispatch(loading(batch, id, path, outcome.opening.envelope));
            dispatch({ type: "ENVELOPE_SHOWN", payload: { id } });
          } else if (outcome.kind === "envelope") {
            // The envelope's tab gives way to one tab for each of its documents.
            dispatch({ type: "CLOSE_TAB", payload: { id } });
            batch.shown = wasShown;
            finished = 0;
            batch.total += outcome.opening.documents.length - 1;
            notify();
            await runList(outcome.opening.documents, dispatch, batch, outcome.opening.envelope);
          } else if (outcome.kind === "archive-failed") {
            dispatch({ type: "FILE_ERROR", payload: { id, error: `${ENVELOPE_OPEN_FAILED}: ${failureText(outcome.failure)}` } });
          } else dispatch({ type: "CLOSE_TAB", payload: { id } }); // cancelled before it started
        }
      } catch {
        // Nothing above throws by design; a failed dispatch must still not stop the batch.
      }
      batch.done += finished;
      notify();
    }
  }

  async function openFiles(paths: string[], target: Dispatch) {
    let frame = framed.get(target);
    if (!frame) {
      frame = createFrameDispatch(target, schedule);
      framed.set(target, frame);
    }
    const batch: Batch = { cancelled: false, done: 0, total: paths.length, shown: false, reads: 0 };
    running.add(batch);
    notify();
    try {
      await runList(paths, frame.dispatch, batch);
    } finally {
      running.delete(batch);
      if (running.size === 0) frame.dispatch({ type: "BATCHES_ENDED", payload: {} });
      frame.flush();
      notify();
      releaseIfIdle();
    }
  }

  return {
    openFiles,
    async openFilePicker(dispatch) {
      let chosen: string[] | null = null;
      try {
        chosen = await platform.openFilePicker(DIALOG_FILTERS);
      } catch {
        return; // a dialog that could not be shown opens nothing
      }
      if (chosen && chosen.length > 0) await openFiles(chosen, dispatch);
    },
    cancel() {
      for (const batch of running) {
        batch.cancelled = true;
        running.delete(batch);
      }
      notify();
      releaseIfIdle();
    },
    progress: {
      get: () => snapshot,
      subscribe(listener) {
        listeners.add(listener);
        return () => void listeners.delete(listener);
      },
    },
  };
}
