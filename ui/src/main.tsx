// Start-up wiring: one host bridge, one document parser, one file handler, then the app layout
// inside the interface store (or, in the viewer's headless batch mode, the print batch page).
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./theme/theme.css";
import { createDocumentParser } from "./platform/documentParser";
import { createFileHandler } from "./platform/fileHandler";
import { createPlatform } from "./platform/platform";
import { AppProvider } from "./store/AppProvider";
import { prepareFonts } from "./theme/fonts";
import { AppLayout } from "./views/AppLayout";
import { PrintBatch } from "./views/PrintBatch";

// The fonts of the views are found before a document comes.
prepareFonts();

const platform = createPlatform();
const parser = createDocumentParser(platform);
const fileHandler = createFileHandler(platform, parser);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppProvider fileHandler={fileHandler} platform={platform}>
      {location.hash === "#print-batch" ? <PrintBatch /> : <AppLayout />}
    </AppProvider>
  </StrictMode>,
);
