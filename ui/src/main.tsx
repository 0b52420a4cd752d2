import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

// Start-up wiring (bridge, parser, file handler, provider, app layout) lands with the interface shell.
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <div>Telvaro e-Belge Görüntüleyici</div>
  </StrictMode>,
);
