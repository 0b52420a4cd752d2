// The detailed view's "Denetim" card: the findings grouped by severity, each with GİB's rule name
// (for GİB's rules), the Turkish sentence, the declared and computed figures, and, for a finding
// about one line, a link that shows that line.
import { SectionCard } from "../../shared/primitives";
import type { CheckFinding, CheckReport } from "./types";
import { familyTitle, groupBySeverity, SEVERITY_TITLE } from "./summary";
import "./checks.css";

export interface ChecksCardProps {
  report: CheckReport;
  // Brings the document line (0-based) into view.
  onShowLine?: (index: number) => void;
}

function FindingRow({ finding, onShowLine }: { finding: CheckFinding; onShowLine?: (index: number) => void }) {
  const line = finding.where.line;
  // A page's finding sets what the page shows against what the document's data holds.
  const [declaredLabel, computedLabel] = finding.family === "layout" ? ["Sayfada", "Belgede"] : ["Belgede", "Hesaplanan"];
  return (
    <li className={`checks-finding checks-finding--${finding.severity}`} data-rule={finding.rule}>
      <div className="checks-finding__head">
        <span className="checks-finding__family">{familyTitle(finding)}</span>
        {finding.family === "gib" && <code className="checks-finding__rule">{finding.rule}</code>}
        {line != null && onShowLine && (
          <button type="button" className="checks-finding__line" onClick={() => onShowLine(line)}>
            {line + 1}. satıra git
          </button>
        )}
      </div>
      <p className="checks-finding__text">{finding.text}</p>
      {finding.declared != null && finding.computed != null && (
        <p className="checks-finding__figures">
          {declaredLabel}: <strong>{finding.declared}</strong> · {computedLabel}: <strong>{finding.computed}</strong>
        </p>
      )}
    </li>
  );
}

export function ChecksCard({ report, onShowLine }: ChecksCardProps) {
  const groups = groupBySeverity(report.findings);
  return (
    <SectionCard title="Denetim" className={`checks-card checks-card--${report.status}`} data-testid="checks-card">
      {groups.length === 0 ? (
        <p className="checks-card__clean">Belge GİB kurallarına uyuyor ve tutarları tutarlı.</p>
      ) : (
        groups.map((group) => (
          <div key={group.severity} className="checks-group">
            <h3 className="checks-group__title">
              {SEVERITY_TITLE[group.severity]} ({group.findings.length})
            </h3>
            <ul className="checks-group__list">
              {group.findings.map((finding, i) => (
                <FindingRow key={`${finding.rule}-${i}`} finding={finding} onShowLine={onShowLine} />
              ))}
            </ul>
          </div>
        ))
      )}
      <p className="checks-card__rules">
        {report.rules.name} · GİB {report.rules.release}
      </p>
    </SectionCard>
  );
}
