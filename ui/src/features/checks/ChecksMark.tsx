// The tab's check mark: a small red or amber sign when the checks found errors or warnings, nothing
// for a clean document (the badge in the toolbar says "Denetim temiz").
import type { CheckReport } from "./types";
import { badgeText } from "./summary";
import "./checks.css";

export function ChecksMark({ report }: { report: CheckReport | null | undefined }) {
  if (!report || report.status === "ok") return null;
  return (
    <span
      className={`checks-mark checks-mark--${report.status}`}
      data-testid="checks-mark"
      title={badgeText(report)}
      aria-label={badgeText(report)}
    >
      !
    </span>
  );
}
