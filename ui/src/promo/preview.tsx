import { createRoot } from "react-dom/client";
import { CtaSlot } from "./CtaSlot";
import { InsightPanel } from "./InsightPanel";
import { ShowcaseCarousel } from "./ShowcaseCarousel";
import { sampleInvoice } from "./testDocuments";

function App() {
  return (
    <div>
      <div style={{ height: 52, display: "flex", alignItems: "center", justifyContent: "flex-end", padding: "0 20px", background: "var(--bg-strip)", borderBottom: "1px solid var(--secondary-100)" }}>
        <CtaSlot location="header-bottom" />
      </div>
      <div style={{ display: "grid", gridTemplateColumns: "360px 1fr", gap: 24, padding: 32, maxWidth: 1180, margin: "0 auto" }}>
        <div style={{ display: "flex", flexDirection: "column", gap: 16 }}>
          <InsightPanel document={sampleInvoice()} />
          <CtaSlot location="document-end" />
        </div>
        <ShowcaseCarousel />
      </div>
      <div style={{ height: 26, display: "flex", alignItems: "center", justifyContent: "flex-end", padding: "0 12px", background: "var(--bg-strip)", borderTop: "1px solid var(--secondary-100)" }}>
        <CtaSlot location="status-strip" />
      </div>
    </div>
  );
}
createRoot(document.getElementById("root")!).render(<App />);
