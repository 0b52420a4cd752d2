// The toolbar's check badge, beside the signature seal: "Denetim: 2 hata, 1 uyarı" or "Denetim temiz".
import type { CheckReport } from "./types";
import { badgeText } from "./summary";
import "./checks.css";

export function ChecksBadge({ report, onOpen }: { report: CheckReport | null | undefined; onOpen?: () => void }) {
  if (!report) return null;
  const text = badgeText(report);
  return (
    <button
      type="button"
      className={`checks-badge checks-badge--${report.status}`}
      data-testid="checks-badge"
      title={`${text} — ${report.rules.name}, GİB ${report.rules.release}`}
      onClick={onOpen}
    >
      <span className="checks-badge__dot" aria-hidden="true" />
      {text}
    </button>
  );
}
