// The status strip: the live status word, the active file's name and type, and the strip's slot
// that the layout fills.
import type { ReactNode } from "react";
import { useActiveEntry, useAppState } from "../store/AppProvider";
import type { FileEntry } from "../store/types";
import "./chrome.css";

const STATUS_WORD = { loading: "Yükleniyor…", error: "Hata", parsed: "Hazır" } as const;
const TYPE_LABEL = { Invoice: "UBL-TR 2.1 · Fatura", DespatchAdvice: "UBL-TR 2.1 · İrsaliye" } as const;

export function statusWord(entry: FileEntry | null): string {
  return entry ? STATUS_WORD[entry.status] : "Hazır";
}

const Separator = () => <span className="status-sep">·</span>;

export function StatusStrip({ slot }: { slot?: ReactNode }) {
  const state = useAppState();
  const entry = useActiveEntry();
  const docType = entry?.document?.document_type;
  return (
    <footer className="status-strip no-select">
      <div className="status-row">
        <span className="live-dot" />
        <span className="status-word">{statusWord(entry)}</span>
        {entry?.fileName && (
          <>
            <Separator />
            <span className="status-file mono" title={entry.fileName}>{entry.fileName}</span>
          </>
        )}
        {docType && (
          <>
            <Separator />
            <span className="from-sm status-type">{TYPE_LABEL[docType]}</span>
          </>
        )}
        {state.tabOrder.length === 0 && (
          <>
            <Separator />
            <span className="from-sm status-hint">.xml ve .zip dosyaları desteklenir</span>
          </>
        )}
        <div className="status-cta">
          {slot}
        </div>
      </div>
    </footer>
  );
}
