// The drop overlay, shown while files are dragged over the window. It only shows: the paths
// arrive through the window's file-drop event.
import { useAppState } from "../../shared/store/AppProvider";
import { UploadIcon } from "../../shared/theme/icons";
import "./chrome.css";

export function DropOverlay() {
  const state = useAppState();
  if (!state.isDropActive) return null;
  return (
    <div className="drop-overlay" data-testid="drop-overlay">
      <div className="drop-card">
        <div className="drop-tile"><UploadIcon size={26} /></div>
        <div className="drop-title">Dosyaları buraya bırakın</div>
        <div className="drop-hint">.xml ve .zip dosyaları desteklenir</div>
      </div>
    </div>
  );
}
