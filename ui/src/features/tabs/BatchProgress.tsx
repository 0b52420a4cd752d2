// While a batch runs: how many of its documents are done ("312 / 1000") and a cancel control.
// Cancelling stops starting further documents; the ones already open stay.
import { useSyncExternalStore } from "react";
import { useAppServices } from "../../shared/store/AppProvider";
import type { BatchProgress } from "../../shared/store/fileHandler";
import "./tabs.css";

const none = () => null;
const noSubscription = () => () => {};

export function BatchProgressIndicator() {
  const { fileHandler } = useAppServices();
  const source = fileHandler.progress;
  const progress: BatchProgress | null = useSyncExternalStore(source?.subscribe ?? noSubscription, source?.get ?? none);
  if (!progress || progress.total < 2) return null;
  const share = Math.min(100, Math.round((progress.done / progress.total) * 100));
  return (
    <div className="batch-progress" role="status" aria-label="Açılıyor">
      <span className="batch-progress-bar" aria-hidden="true">
        <span style={{ width: `${share}%` }} />
      </span>
      <span className="batch-progress-count mono tabular">{progress.done} / {progress.total}</span>
      <button type="button" className="outline-button batch-progress-cancel" title="Kalan belgeleri açma"
        onClick={() => fileHandler.cancel?.()}>
        İptal
      </button>
    </div>
  );
}
