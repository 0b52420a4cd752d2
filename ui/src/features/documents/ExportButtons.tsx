// Export of the rows shown, as XLSX or CSV: the native save dialog, then the host writes the file.
import { useState } from "react";
import { useAppServices } from "../../shared/store/AppProvider";
import { CloseIcon, DownloadIcon } from "../../shared/theme/icons";
import { exportRows, type ExportFormat } from "./exportRows";
import type { DocumentRow } from "./rows";

export function ExportButtons({ rows }: { rows: DocumentRow[] }) {
  const { platform } = useAppServices();
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<{ error: boolean; text: string } | null>(null);
  const run = async (format: ExportFormat) => {
    setBusy(true);
    setMessage(null);
    const outcome = await exportRows(platform, rows, format);
    setBusy(false);
    if (outcome) setMessage(outcome);
  };
  const empty = rows.length === 0;
  return (
    <>
      <div className="doclist-export">
        <button type="button" className="outline-button" disabled={busy || empty} onClick={() => void run("xlsx")} title="Gösterilen satırları Excel dosyası olarak kaydet">
          <DownloadIcon size={14} /> XLSX
        </button>
        <button type="button" className="outline-button" disabled={busy || empty} onClick={() => void run("csv")} title="Gösterilen satırları CSV dosyası olarak kaydet">
          <DownloadIcon size={14} /> CSV
        </button>
      </div>
      {message && (
        <div className={`doclist-message ${message.error ? "is-error" : "is-done"}`} role={message.error ? "alert" : "status"}>
          {message.text}
          <button type="button" aria-label="Mesajı kapat" onClick={() => setMessage(null)}><CloseIcon size={12} /></button>
        </div>
      )}
    </>
  );
}
