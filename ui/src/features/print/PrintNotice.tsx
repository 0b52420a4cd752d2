// How the last print or PDF job ended, in the window's lower corner: a confirmation that goes
// away by itself, or a failure (with the host's words under it) that stays until closed.
import { useEffect } from "react";
import { dismissPrintNotice } from "./printJobs";
import { usePrintJobs } from "./usePrintActions";
import "./print.css";

const SHOWN_MS = 5000;

export function PrintNotice() {
  const { notice } = usePrintJobs();
  useEffect(() => {
    if (notice?.tone !== "ok") return;
    const timer = setTimeout(dismissPrintNotice, SHOWN_MS);
    return () => clearTimeout(timer);
  }, [notice]);
  if (!notice) return null;
  const failed = notice.tone === "error";
  return (
    <div
      className={`print-notice print-notice--${notice.tone}`}
      role={failed ? "alert" : "status"}
      data-testid="print-notice"
    >
      <div className="print-notice__text">
        <p className="print-notice__message">{notice.message}</p>
        {notice.detail && <p className="print-notice__detail mono">{notice.detail}</p>}
      </div>
      <button type="button" className="print-notice__close" aria-label="Kapat" title="Kapat" onClick={dismissPrintNotice}>
        ×
      </button>
    </div>
  );
}
