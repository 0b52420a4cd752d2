// Printing and saving as PDF: one job at a time for the whole window, and the short notice that
// tells how the last one ended. Plain functions over the bridge; the toolbar's hook draws them.
import type { Platform, PrintOptions } from "../../platform/platform";

// What a view prints. The official view gives the issuer's page markup (null until it is there);
// the detailed view prints the window's page, after `prepare` has laid out its print sheet
// (every line); `prepare` resolves with the function that takes the sheet away again.
export type PrintSource =
  | { kind: "page"; html: string | null }
  | { kind: "window"; prepare: () => Promise<() => void> };

export type PrintJobKind = "print" | "pdf";

export interface PrintNotice {
  tone: "ok" | "error";
  message: string;
  // The host's own words, under the message.
  detail?: string;
}

export interface PrintJobState {
  running: PrintJobKind | null;
  notice: PrintNotice | null;
}

let state: PrintJobState = { running: null, notice: null };
const listeners = new Set<() => void>();

function set(next: Partial<PrintJobState>) {
  state = { ...state, ...next };
  for (const listener of [...listeners]) listener();
}

export function printJobState(): PrintJobState {
  return state;
}

export function subscribePrintJobs(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function dismissPrintNotice() {
  if (state.notice) set({ notice: null });
}

// The file name offered in the save dialog: the document number, made safe for a file name
// (no folder separators, no control characters, no leading dot).
export function pdfFileName(documentNumber: string | null | undefined): string {
  const safe = (documentNumber ?? "")
    .replace(/[\u0000-\u001f\u007f/\\]/g, "_")
    .trim()
    .replace(/^\.+/, "")
    .slice(0, 120);
  return `${safe || "belge"}.pdf`;
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

function hostText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return "";
}

export const PRINT_FAILED = "Belge yazdırılamadı.";
export const PDF_FAILED = "PDF kaydedilemedi.";

export interface PrintTask {
  kind: PrintJobKind;
  source: PrintSource;
  documentNumber: string | null | undefined;
}

// Runs one job unless one is running (a second press while the dialog is open starts nothing).
// Resolves when the job is over; how it ended is in the notice.
export async function runPrintJob(platform: Platform, { kind, source, documentNumber }: PrintTask): Promise<void> {
  const printPage = platform.printPage?.bind(platform);
  if (state.running !== null || !printPage) return;
  if (source.kind === "page" && !source.html) return;
  set({ running: kind, notice: null });
  const failed = kind === "pdf" ? PDF_FAILED : PRINT_FAILED;
  try {
    const request: PrintOptions = { action: kind === "pdf" ? "pdf" : "dialog" };
    if (documentNumber) request.title = documentNumber;
    if (kind === "pdf") {
      const path = await platform.saveFileDialog({
        defaultName: pdfFileName(documentNumber),
        defaultFolder: "documents",
        filters: [{ name: "PDF", extensions: ["pdf"] }],
      });
      if (!path) return;
      request.path = path;
    }
    if (source.kind === "page") request.html = source.html!;
    const release = source.kind === "window" ? await source.prepare() : null;
    try {
      await printPage(request);
    } finally {
      release?.();
    }
    if (kind === "pdf") set({ notice: { tone: "ok", message: `PDF kaydedildi: ${baseName(request.path!)}` } });
  } catch (failure) {
    const detail = hostText(failure);
    set({ notice: { tone: "error", message: failed, ...(detail ? { detail } : {}) } });
  } finally {
    set({ running: null });
  }
}

// For tests: back to no job and no notice.
export function resetPrintJobs() {
  state = { running: null, notice: null };
}
