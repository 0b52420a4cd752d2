// The main area with no file open: the open card and the showcase slot that the layout fills.
import type { ReactNode } from "react";
import { useAppDispatch, useAppServices } from "../shared/store/AppProvider";
import { DocumentIcon, FolderOpenIcon } from "../shared/theme/icons";
import "./app.css";

export function EmptyState({ showcase }: { showcase?: ReactNode }) {
  const dispatch = useAppDispatch();
  const { fileHandler } = useAppServices();
  return (
    <div className="scroll-area empty-state">
      <div className="empty-grid">
        <button type="button" className="open-card" onClick={() => void fileHandler.openFilePicker(dispatch)}>
          <span className="open-card-tile"><DocumentIcon size={28} /></span>
          <span className="open-card-text">
            <span className="open-card-title">Dosyanızı sürükleyin</span>
            <span className="open-card-sub">veya aşağıdan seçin</span>
          </span>
          <span className="open-card-pill"><FolderOpenIcon size={15} />Dosya Aç</span>
          <span className="open-card-chips">
            <span className="chip">.xml</span>
            <span className="chip">.zip</span>
            <span className="chip">UBL-TR 2.1</span>
          </span>
        </button>
        <div className="empty-showcase">
          {showcase}
        </div>
      </div>
    </div>
  );
}
