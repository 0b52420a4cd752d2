// The host bridge: the host commands, the open and save dialogs, the two path events,
// opening addresses, the maximise toggle, printing and the headless print batch, all over one
// transport.
import type { LayoutReport } from "../shared/types/layout";
import type {
  DocumentRelations, EBelgeDocument, EnvelopeOpening, SignatureVerdict, ValidationResult, XsltData,
} from "../shared/types/model";
import type { CheckReport } from "../shared/types/checks";
import type { Transport } from "./transport";
import { createWebkitTransport } from "./webkitTransport";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  // A file name only, no folder: "Fatura ABC2024000000001.pdf".
  defaultName?: string;
  // "documents" is the user's documents folder; otherwise an absolute folder path.
  defaultFolder?: "documents" | string | null;
  filters?: DialogFilter[];
}

export interface PrintOptions {
  // "dialog": the system's print dialog; "pdf": straight to the PDF file at `path` (absolute).
  action: "dialog" | "pdf";
  path?: string;
  // The page printed alone (the official page as settled and shown); without it the window's
  // own page is printed, laid out by its print style sheet.
  html?: string;
  // The job's name: the document number.
  title?: string;
}

// One job of the headless print batch: the document, the view to print, the PDF to write.
export interface PrintJob {
  file: string;
  view: "official" | "detailed" | "layout" | "report";
  output: string;
  // A "report" job's page of markup (`telvaro-ebelge-cli check --report`), printed alone.
  html?: string;
}

export interface ExportOptions {
  own?: string[];
  sheet?: "documents" | "lines";
}

export interface ExportedList {
  path: string;
  rows: number;
  failed: number;
}

// validate_xml's answer and, when that is valid, parse_ebelge's and extract_xslt's, in one reply
// (host command `read_document`); `document_error` is parse_ebelge's failure value.
// When a read document's checks come: asked for after it ("later", checkDocument) or in its reply.
export type DocumentChecksWhen = "later" | "in-reply";

export interface DocumentReading {
  validation: ValidationResult;
  document: EBelgeDocument | null;
  document_error: unknown;
  xslt: XsltData | null;
  // The document checks from the same parse; null when the document could not be read, or when
  // they were left for check_document ({checks: "later"}).
  checks?: CheckReport | null;
}

export interface Platform {
  validateXml(filePath: string): Promise<ValidationResult>;
  parseEBelge(filePath: string): Promise<EBelgeDocument>;
  extractXslt(filePath: string): Promise<XsltData | null>;
  extractFromZip(filePath: string): Promise<string[]>;
  // A GİB envelope: its header, and its documents written standalone to the extraction folder.
  openEnvelope?(filePath: string): Promise<EnvelopeOpening>;
  // The documents it refers to, a response's status lines and its attachments.
  documentRelations?(filePath: string): Promise<DocumentRelations>;
  // Writes attachment `index` to `outputPath` (chosen with the save dialog); a broken one writes nothing.
  saveAttachment?(filePath: string, index: number, outputPath: string): Promise<void>;
  // Writes an openable attachment to the private folder and hands it to the system's default
  // application; resolves with where it was written.
  openAttachment?(filePath: string, index: number): Promise<string>;
  // An image attachment's bytes, to show it inline.
  attachmentImage?(filePath: string, index: number): Promise<{ kind: string; base64: string }>;
  // The three above in one call: one round trip per document in a batch. Its checks are left on
  // the host for checkDocument, so the document shows without waiting for them; or, for a
  // document not shown at once (a batch's later ones), they come in the same reply.
  readDocument?(filePath: string, checks?: DocumentChecksWhen): Promise<DocumentReading>;
  // The document checks (host command `check_document`): after readDocument, finished from what
  // that read left, without reading the file again.
  checkDocument?(filePath: string): Promise<CheckReport>;
  // Checks the document's signature on the host's workers.
  verifySignature(filePath: string): Promise<SignatureVerdict>;
  // Applies a stylesheet on the host, within its time and memory limits: the result text. A
  // ticket names the transform for cancelTransform.
  transformXslt(xml: string, xslt: string, ticket?: string): Promise<string>;
  // Stops the transform running under `ticket` on the host (its helper process ends at once).
  cancelTransform(ticket: string): Promise<void>;
  // Runs a page's scripts once, away from the window, and gives back the markup they leave
  // (canvases as images). Hosts without it reject, and the page shows without its drawings.
  settlePage(html: string): Promise<string>;
  // The settled official page against the document's data (host command `check_layout`).
  checkLayout?(filePath: string, page: string): Promise<LayoutReport>;
  // null when the user cancels; otherwise the chosen paths (one path becomes a list of one).
  openFilePicker(filters: DialogFilter[]): Promise<string[] | null>;
  // The native save dialog (it asks before replacing a file): the chosen absolute path, or null
  // when the user cancels.
  saveFileDialog(options: SaveDialogOptions): Promise<string | null>;
  listenFileDrop(callback: (paths: string[]) => void): () => void;
  listenOpenFiles(callback: (paths: string[]) => void): () => void;
  // Writes the list of the given documents to `outputPath` as CSV or XLSX (host command
  // `export_document_list`); no file is left there when it fails.
  // `options.own`: our VKN/TCKNs ("Firmam"), giving each row its direction; `options.sheet`: which
  // sheet a CSV holds (a workbook has both).
  exportDocumentList?(filePaths: string[], format: "csv" | "xlsx", outputPath: string, options?: ExportOptions): Promise<ExportedList>;
  // The host's list rows of the files (host command `document_list_rows`, signatures not checked);
  // their shape is the document list's to read (documents/accounting.ts).
  documentListRows?(filePaths: string[]): Promise<unknown[]>;
  openUrl(url: string): Promise<void>;
  toggleMaximize(): Promise<void>;
  // Prints on A4 (host operation `print_page`). "dialog" resolves with whether the user printed;
  // "pdf" resolves once the whole file is in place and rejects with the host's English text
  // ("Cannot write /x/y.pdf: No space left on device"), leaving no file behind.
  printPage?(options: PrintOptions): Promise<{ printed: boolean } | null>;
  // The headless print batch: the next job (null when there is none left), and its report.
  printBatchNext?(): Promise<PrintJob | null>;
  printBatchDone?(error: string | null, page?: string | null): Promise<void>;
}

// The test transport, when one was installed before the page's scripts ran; the desktop one otherwise.
export function getTransport(): Transport {
  return window.__TELVARO_TRANSPORT__ ?? createWebkitTransport();
}

// Path events only reach the callback with a non-empty list of paths.
function onlyPaths(callback: (paths: string[]) => void) {
  return (paths: unknown) => {
    if (Array.isArray(paths) && paths.length > 0) callback(paths as string[]);
  };
}

export function createPlatform(transport: Transport = getTransport()): Platform {
  const command = <T>(name: string, filePath: string) => transport.invoke(name, { filePath }) as Promise<T>;
  return {
    validateXml: (filePath) => command<ValidationResult>("validate_xml", filePath),
    parseEBelge: (filePath) => command<EBelgeDocument>("parse_ebelge", filePath),
    extractXslt: (filePath) => command<XsltData | null>("extract_xslt", filePath),
    extractFromZip: (filePath) => command<string[]>("extract_from_zip", filePath),
    openEnvelope: (filePath) => command<EnvelopeOpening>("open_envelope", filePath),
    documentRelations: (filePath) => command<DocumentRelations>("document_relations", filePath),
    async saveAttachment(filePath, index, outputPath) {
      await transport.invoke("save_attachment", { filePath, index, outputPath });
    },
    attachmentImage: (filePath, index) =>
      transport.invoke("attachment_image", { filePath, index }) as Promise<{ kind: string; base64: string }>,
    openAttachment: (filePath, index) => transport.invoke("open_attachment", { filePath, index }) as Promise<string>,
    readDocument: (filePath, checks = "later") =>
      transport.invoke("read_document", checks === "later" ? { filePath, checks } : { filePath }) as Promise<DocumentReading>,
    checkDocument: (filePath) => command<CheckReport>("check_document", filePath),
    verifySignature: (filePath) => command<SignatureVerdict>("verify_signature", filePath),
    transformXslt: (xml, xslt, ticket) =>
      transport.invoke("transform_xslt", ticket === undefined ? { xml, xslt } : { xml, xslt, ticket }) as Promise<string>,
    async cancelTransform(ticket) {
      await transport.invoke("cancel_transform", { ticket });
    },
    settlePage: (html) => transport.invoke("settle_page", { html }) as Promise<string>,
    checkLayout: (filePath, page) => transport.invoke("check_layout", { filePath, page }) as Promise<LayoutReport>,
    async openFilePicker(filters) {
      const chosen = await transport.invoke("open_file_dialog", { filters, multiple: true });
      if (chosen == null) return null;
      return Array.isArray(chosen) ? (chosen as string[]) : [chosen as string];
    },
    async saveFileDialog({ defaultName, defaultFolder, filters }) {
      const chosen = await transport.invoke("save_file_dialog", {
        defaultName: defaultName ?? null,
        defaultFolder: defaultFolder ?? null,
        filters: filters ?? [],
      });
      return typeof chosen === "string" ? chosen : null;
    },
    listenFileDrop: (callback) => transport.listen("file-drop", onlyPaths(callback)),
    listenOpenFiles: (callback) => transport.listen("open-files", onlyPaths(callback)),
    exportDocumentList: (filePaths, format, outputPath, options) =>
      transport.invoke("export_document_list", {
        filePaths, format, outputPath,
        ...(options?.own?.length ? { own: options.own } : {}),
        ...(options?.sheet ? { sheet: options.sheet } : {}),
      }) as Promise<ExportedList>,
    documentListRows: (filePaths) =>
      transport.invoke("document_list_rows", { filePaths, signatures: false }) as Promise<unknown[]>,
    async openUrl(url) {
      await transport.invoke("open_url", { url });
    },
    async toggleMaximize() {
      await transport.invoke("toggle_maximize", {});
    },
    printPage: (options) => transport.invoke("print_page", { ...options }) as Promise<{ printed: boolean } | null>,
    printBatchNext: () => transport.invoke("print_batch_next", {}) as Promise<PrintJob | null>,
    async printBatchDone(error, page) {
      await transport.invoke("print_batch_done", error !== null ? { error } : page != null ? { page } : {});
    },
  };
}
