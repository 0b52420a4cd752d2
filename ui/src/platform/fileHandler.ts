// The file handler: turns a batch of paths into tabs, one file after another, expanding archives
// and folding repeated documents of the same batch. It reports only through `dispatch`.
import type { Dispatch, SignatureCheck } from "../store/types";
import type { DocumentParser } from "./documentParser";
import { failureText, fileNameOf, isInterfaceException } from "./failureText";
import type { DialogFilter, Platform } from "./platform";

export interface FileHandler {
  openFiles(paths: string[], dispatch: Dispatch): Promise<void>;
  openFilePicker(dispatch: Dispatch): Promise<void>;
}

export const DIALOG_FILTERS: DialogFilter[] = [
  { name: "e-Belge Dosyaları", extensions: ["xml", "zip"] },
  { name: "XML Dosyalari", extensions: ["xml"] },
  { name: "ZIP Arsivleri", extensions: ["zip"] },
];

export const ZIP_OPEN_FAILED = "ZIP dosyasi acilamadi";
export const DOCUMENT_NOT_READ = "Belge ayristirilamadi";
export const SIGNATURE_NOT_CHECKED = "İmza denetlenemedi";

export function createFileHandler(
  platform: Platform,
  parser: DocumentParser,
  newId: () => string = () => crypto.randomUUID(),
): FileHandler {
  async function openArchive(path: string, dispatch: Dispatch) {
    try {
      const inner = await platform.extractFromZip(path);
      // A reply that is no list of paths is a failed archive like any other.
      if (!Array.isArray(inner)) throw ZIP_OPEN_FAILED;
      // The archive's documents form a batch of their own, with their own seen set.
      await openFiles(inner, dispatch);
    } catch (failure) {
      const id = newId();
      dispatch({ type: "FILE_LOADING", payload: { id, filePath: path, fileName: fileNameOf(path) } });
      const error = isInterfaceException(failure) && failure.message ? failure.message : ZIP_OPEN_FAILED;
      dispatch({ type: "FILE_ERROR", payload: { id, error } });
    }
  }

  async function openDocument(path: string, dispatch: Dispatch, seen: Set<string>) {
    const id = newId();
    dispatch({ type: "FILE_LOADING", payload: { id, filePath: path, fileName: fileNameOf(path) } });
    const result = await parser.parseFile(path);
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
    dispatch({ type: "FILE_PARSED", payload: { id, document: result.document, xsltData: result.xsltData } });
    // Not awaited: the document shows first and the batch goes on; the verdict follows.
    void checkSignature(id, path, dispatch);
  }

  async function checkSignature(id: string, path: string, dispatch: Dispatch) {
    // After the frame that paints the parsed document.
    await new Promise((resolve) => setTimeout(resolve, 0));
    let signature: SignatureCheck;
    try {
      const verdict = await platform.verifySignature(path);
      signature = verdict && typeof verdict.status === "string"
        ? { phase: "done", verdict }
        : { phase: "failed", error: SIGNATURE_NOT_CHECKED };
    } catch (failure) {
      signature = { phase: "failed", error: failureText(failure) || SIGNATURE_NOT_CHECKED };
    }
    dispatch({ type: "SIGNATURE_CHECKED", payload: { id, signature } });
  }

  async function openFiles(paths: string[], dispatch: Dispatch) {
    const seen = new Set<string>();
    for (const path of paths) {
      try {
        if (path.toLowerCase().endsWith(".zip")) await openArchive(path, dispatch);
        else await openDocument(path, dispatch, seen);
      } catch {
        // Nothing above throws by design; a failed dispatch must still not stop the batch.
      }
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
  };
}
