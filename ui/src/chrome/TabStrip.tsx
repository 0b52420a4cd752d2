// The tab strip: one tab per open file, in tab order.
import { useEffect, useRef } from "react";
import { useAppDispatch, useAppState } from "../store/AppProvider";
import type { FileEntry } from "../store/types";
import { CloseIcon } from "../theme/icons";
import { formatAmount } from "../format";
import "./chrome.css";

// The tab's title: the document number once there is one, else the file name.
export function tabTitle(entry: FileEntry): string {
  return entry.document && entry.document.id ? entry.document.id : entry.fileName;
}

export function tabDotColour(entry: FileEntry): string {
  if (entry.status === "loading") return "var(--warning)";
  if (entry.status === "error") return "var(--error)";
  if (entry.document) return "var(--primary-500)";
  return "var(--secondary-300)";
}

// The payable amount of an invoice or a credit note (e-MM); the kinds without money show none.
export function tabAmount(entry: FileEntry): string | null {
  const doc = entry.document;
  if (!doc || (doc.document_type !== "Invoice" && doc.document_type !== "CreditNote")) return null;
  const payable = doc.monetary_total?.payable_amount;
  if (!payable) return null;
  return formatAmount(payable.value, payable.currency);
}

export function TabItem({ id }: { id: string }) {
  const state = useAppState();
  const dispatch = useAppDispatch();
  const entry = state.files[id];
  const active = state.activeTabId === id;
  const element = useRef<HTMLDivElement>(null);
  // The active tab is kept in the strip's view, also when it grows as its document arrives.
  const status = entry?.status;
  useEffect(() => {
    if (active) element.current?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [active, status]);
  if (!entry) return null;
  const amount = tabAmount(entry);
  return (
    <div
      ref={element}
      role="tab"
      aria-selected={active}
      data-status={entry.status}
      className={`tab-item${active ? " is-active" : ""}`}
      onClick={() => dispatch({ type: "SET_ACTIVE_TAB", payload: { id } })}
      title={entry.filePath}
    >
      <span className="tab-dot" style={{ background: tabDotColour(entry) }} />
      <span className="tab-title mono">{tabTitle(entry)}</span>
      {amount && <span className="tab-amount mono tabular">{amount}</span>}
      <button
        type="button"
        className="tab-close"
        title="Sekmeyi kapat"
        aria-label="Sekmeyi kapat"
        onClick={(e) => {
          e.stopPropagation();
          dispatch({ type: "CLOSE_TAB", payload: { id } });
        }}
      >
        <CloseIcon size={12} />
      </button>
    </div>
  );
}

export function TabStrip() {
  const state = useAppState();
  if (state.tabOrder.length === 0) return null;
  return (
    <div className="tab-strip no-select" role="tablist">
      {state.tabOrder.map((id) => <TabItem key={id} id={id} />)}
    </div>
  );
}
