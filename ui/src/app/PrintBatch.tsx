// The headless print batch (`telvaro-ebelge-cli pdf`): the viewer runs this page in an offscreen
// window instead of the app layout. It takes one job at a time from the host, reads the document
// as a tab would, and prints the chosen view to the job's PDF through the same road as the
// window's "PDF olarak kaydet": the official page as settled, printed alone, or the detailed
// view in its print layout (every line, no toolbar, promotions or insight panel). A "report" job
// (`telvaro-ebelge-cli check --report`) brings its own page of markup, printed alone the same way.
import { useEffect, useState } from "react";
import { useAppServices } from "../shared/store/AppProvider";
import type { Platform, PrintJob } from "../platform/platform";
import { createDocumentParser } from "../platform/documentParser";
import { failureText } from "../platform/failureText";
import type { EBelgeDocument } from "../shared/types/model";
import { PrintDocument } from "../features/detailed";
import { printablePage } from "../features/official";
import "./printBatch.css";

interface Shown {
  document: EBelgeDocument;
  serial: number;
  drawn: () => void;
}

const NO_STYLESHEET = "The document has no stylesheet of its own, so it has no official view";
const REPORT_TITLE = "Denetim raporu";

function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}

// Prints the job; a "layout" job prints nothing and gives back the official page as settled,
// for the layout check of `telvaro-ebelge-cli`.
async function printJob(platform: Platform, job: PrintJob, show: (document: EBelgeDocument) => Promise<void>): Promise<string | null> {
  if (job.view === "report") {
    if (job.html == null) throw new Error("The report job brought no page");
    await platform.printPage!({ action: "pdf", path: job.output, html: job.html, title: REPORT_TITLE });
    return null;
  }
  const parsed = await createDocumentParser(platform).parseFile(job.file);
  if (!parsed.document) throw new Error(parsed.error ?? "");
  const title = parsed.document.id ?? "";
  if (job.view === "official" || job.view === "layout") {
    if (!parsed.xsltData) throw new Error(NO_STYLESHEET);
    const html = await printablePage(platform, parsed.xsltData.raw_xml, parsed.xsltData.xslt_content);
    if (job.view === "layout") return html;
    await platform.printPage!({ action: "pdf", path: job.output, html, title });
    return null;
  }
  await show(parsed.document);
  // The PDF's title is the page's: the document number, not the window's name.
  const windowTitle = document.title;
  document.title = title;
  try {
    await platform.printPage!({ action: "pdf", path: job.output, title });
  } finally {
    document.title = windowTitle;
  }
  return null;
}

export function PrintBatch() {
  const { platform } = useAppServices();
  const [shown, setShown] = useState<Shown | null>(null);

  useEffect(() => {
    if (shown) shown.drawn();
  }, [shown]);

  useEffect(() => {
    let serial = 0;
    let stopped = false;
    // Resolves once the document is drawn, its fonts loaded and a frame painted.
    const show = (document: EBelgeDocument) =>
      new Promise<void>((resolve) => setShown({ document, serial: ++serial, drawn: resolve }))
        .then(() => globalThis.document.fonts.ready)
        .then(nextFrame)
        .then(nextFrame);
    void (async () => {
      if (!platform.printBatchNext || !platform.printBatchDone || !platform.printPage) return;
      while (!stopped) {
        const job = await platform.printBatchNext();
        if (!job) return;
        let failure: string | null = null;
        let page: string | null = null;
        try {
          page = await printJob(platform, job, show);
        } catch (error) {
          failure = failureText(error);
        }
        setShown(null);
        await platform.printBatchDone(failure, page);
      }
    })();
    return () => {
      stopped = true;
    };
  }, [platform]);

  return (
    <div className="print-batch">
      {shown && <PrintDocument key={shown.serial} document={shown.document} />}
    </div>
  );
}
