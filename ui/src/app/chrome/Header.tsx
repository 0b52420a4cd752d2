// The header: logo, version badge, "Dosya Aç" and the slot under it that the layout fills.
import type { MouseEvent, ReactNode } from "react";
import { useAppDispatch, useAppServices } from "../../shared/store/AppProvider";
import { FolderOpenIcon } from "../../shared/theme/icons";
import "./chrome.css";

export function Header({ slot }: { slot?: ReactNode }) {
  const dispatch = useAppDispatch();
  const { fileHandler, platform } = useAppServices();
  // The header's own surface and the logo group's surface are window-drag areas; the host
  // lets them only toggle maximise on a double click with the left button.
  const onDoubleClick = (e: MouseEvent<HTMLElement>) => {
    if (e.button !== 0) return;
    if (!(e.target instanceof HTMLElement) || !e.target.hasAttribute("data-window-drag")) return;
    void platform.toggleMaximize().catch(() => {});
  };
  return (
    <header className="app-header no-select" data-window-drag="" onDoubleClick={onDoubleClick}>
      <div className="app-header-brand" data-window-drag="">
        <img className="app-header-logo" src="/telvaro-ebelge-logo.png" alt="Telvaro e-Belge" draggable={false} />
        <span className="app-header-version from-md">v1.0</span>
      </div>
      <span className="app-header-divider" />
      <button type="button" className="app-header-open" onClick={() => void fileHandler.openFilePicker(dispatch)}>
        <FolderOpenIcon size={15} />
        Dosya Aç
      </button>
      <div className="app-header-cta">
        {slot}
      </div>
    </header>
  );
}
