// The official toolbar's mark: the page disagrees with the document's data. Its list names each
// finding in the user's words; when the signature is not valid, it says so too, since then not
// even the data is known to be the issuer's.
import { layoutVerdict } from "./layoutVerdict";
import type { LayoutReport } from "../../shared/types/layout";
import "./layoutMark.css";

export interface LayoutMarkProps {
  report: LayoutReport | null;
  // The signature's verdict ("valid", "invalid", …) once known.
  signatureStatus?: string | null;
}

export function LayoutMark({ report, signatureStatus }: LayoutMarkProps) {
  const verdict = layoutVerdict(report);
  if (!verdict) return null;
  const unsigned = signatureStatus != null && signatureStatus !== "valid";
  return (
    <details className={`layout-mark layout-mark-${verdict.level}`} data-testid="layout-mark">
      <summary title={verdict.findings.map((f) => f.text).join("\n")}>
        <span className="layout-mark-dot" aria-hidden="true" />
        <span className="layout-mark-label">{verdict.label}</span>
      </summary>
      <div className="layout-mark-panel" role="note">
        <ul>
          {verdict.findings.map((f, i) => (
            <li key={i} className={`layout-mark-${f.severity}`}>
              {f.text}
            </li>
          ))}
        </ul>
        {unsigned && (
          <p className="layout-mark-signature">
            {signatureStatus === "unsigned" ? "Belge imzasız" : "İmza geçerli değil"}: belgenin verisi de düzenleyenin
            imzasıyla doğrulanamıyor.
          </p>
        )}
      </div>
    </details>
  );
}
