// The toolbar's print and save-as-PDF actions for the view shown. Ctrl+P and Ctrl+Shift+S reach
// them as the document events "print-request" and "save-pdf-request" (from the window's shortcuts,
// from the official frame, or from the platform layer when the frame has the focus).
import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";
import { useAppServices } from "../../shared/store/AppProvider";
import { printJobState, runPrintJob, subscribePrintJobs, type PrintJobKind, type PrintSource } from "./printJobs";

export const PRINT_REQUEST = "print-request";
export const SAVE_PDF_REQUEST = "save-pdf-request";

export interface PrintActions {
  // False while there is nothing to print (the official page not there yet, or failed), or on a
  // host that cannot print.
  ready: boolean;
  // The job running in the window, whichever view started it.
  running: PrintJobKind | null;
  print(): void;
  savePdf(): void;
}

export function usePrintJobs() {
  return useSyncExternalStore(subscribePrintJobs, printJobState);
}

export function usePrintActions(source: PrintSource, documentNumber: string | null | undefined): PrintActions {
  const { platform } = useAppServices();
  const { running } = usePrintJobs();
  const ready = !!platform.printPage && (source.kind === "window" || !!source.html);
  // The listeners stay installed; they read the latest source through this ref.
  const latest = useRef({ source, documentNumber });
  latest.current = { source, documentNumber };

  const start = useCallback(
    (kind: PrintJobKind) => void runPrintJob(platform, { kind, ...latest.current }),
    [platform],
  );
  const print = useCallback(() => start("print"), [start]);
  const savePdf = useCallback(() => start("pdf"), [start]);

  useEffect(() => {
    document.addEventListener(PRINT_REQUEST, print);
    document.addEventListener(SAVE_PDF_REQUEST, savePdf);
    return () => {
      document.removeEventListener(PRINT_REQUEST, print);
      document.removeEventListener(SAVE_PDF_REQUEST, savePdf);
    };
  }, [print, savePdf]);

  return { ready, running, print, savePdf };
}
