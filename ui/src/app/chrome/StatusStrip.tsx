// The status strip: the live status word, the active file's name and type, and the strip's slot
// that the layout fills.
import type { ReactNode } from "react";
import { useActiveEntry, useAppState } from "../../shared/store/AppProvider";
import type { FileEntry } from "../../shared/store/types";
import { documentKind } from "../../shared/format";
import { LiveDot } from "../../shared/theme/LiveDot";
import "./chrome.css";

const STATUS_WORD = { loading: "Yükleniyor…", error: "Hata", parsed: "Hazır" } as const;

export function statusWord(entry: FileEntry | null): string {
  return entry ? STATUS_WORD[entry.status] : "Hazır";
}

const Separator = () => <span className="status-sep">·</span>;

export function StatusStrip({ slot }: { slot?: ReactNode }) {
  const state = useAppState();
  const entry = useActiveEntry();
  const document = entry?.document;
  return (
    <footer className="status-strip no-select">
      <div className="status-row">
        <LiveDot />
        <span className="status-word">{statusWord(entry)}</span>
        {entry?.fileName && (
          <>
            <Separator />
            <span className="status-file mono" title={entry.fileName}>{entry.fileName}</span>
          </>
        )}
        {document && (
          <>
            <Separator />
            <span className="from-sm status-type">UBL-TR 2.1 · {documentKind(document).label}</span>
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
