// Start-up wiring: one host bridge, one document parser, one file handler, then the app layout
// inside the interface store (or, in the viewer's headless batch mode, the print batch page).
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../shared/theme/theme.css";
import { createDocumentParser } from "../platform/documentParser";
import { createFileHandler } from "../shared/store/fileHandler";
import { createPlatform } from "../platform/platform";
import { AppProvider } from "../shared/store/AppProvider";
import { prepareFonts } from "../shared/theme/fonts";
import { AppLayout } from "./AppLayout";
import { PrintBatch } from "./PrintBatch";

const printBatch = location.hash === "#print-batch";
// The fonts of the views are found before a document comes; the headless print batch draws one
// document at a time and prints the page, so it only shortens the lists.
prepareFonts({ warm: !printBatch });

const platform = createPlatform();
const parser = createDocumentParser(platform);
const fileHandler = createFileHandler(platform, parser);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppProvider fileHandler={fileHandler} platform={platform}>
      {printBatch ? <PrintBatch /> : <AppLayout />}
    </AppProvider>
  </StrictMode>,
);
