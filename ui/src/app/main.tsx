// Start-up wiring: one host bridge, one document parser, one file handler, then the app layout
// inside the interface store (or, in the viewer's headless batch mode, the print batch page).
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../shared/theme/theme.css";
import { createDocumentParser } from "../platform/documentParser";
import { createFileHandler } from "../shared/store/fileHandler";
import { createPlatform, type Platform } from "../platform/platform";
import { AppProvider } from "../shared/store/AppProvider";
import { prepareFonts } from "../shared/theme/fonts";
import { paceLoopAnimations, watchMotion, whileModal } from "../shared/theme/motion";
import { AppLayout } from "./AppLayout";
import { PrintBatch } from "./PrintBatch";

const printBatch = location.hash === "#print-batch";
// The fonts of the views are found before a document comes; the headless print batch draws one
// document at a time and prints the page, so it only shortens the lists.
prepareFonts({ warm: !printBatch });

// The system's dialogs are modal: the page's loops rest while one is open.
function withModalDialogs(bridge: Platform): Platform {
  const { printPage } = bridge;
  return {
    ...bridge,
    openFilePicker: (filters) => whileModal(() => bridge.openFilePicker(filters)),
    saveFileDialog: (options) => whileModal(() => bridge.saveFileDialog(options)),
    printPage: printPage && ((options) => (options.action === "dialog" ? whileModal(() => printPage(options)) : printPage(options))),
  };
}

// Looping decorations move only while someone may be looking (shared/theme/motion.ts).
if (!printBatch) {
  watchMotion();
  paceLoopAnimations();
}

const platform = withModalDialogs(createPlatform());
const parser = createDocumentParser(platform);
const fileHandler = createFileHandler(platform, parser);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppProvider fileHandler={fileHandler} platform={platform}>
      {printBatch ? <PrintBatch /> : <AppLayout />}
    </AppProvider>
  </StrictMode>,
);
