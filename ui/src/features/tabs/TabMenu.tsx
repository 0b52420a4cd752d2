// The list of every open tab, with a filter; choosing one activates it. Also closes the other
// tabs or all of them.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useAppDispatch, useAppState } from "../../shared/store/AppProvider";
import type { FileEntry } from "../../shared/store/types";
import { ChevronDownIcon } from "../../shared/theme/icons";
import { fixedRange, useScrollViewport } from "../../shared/primitives/virtualWindow";
import { foldCase } from "../search";
import { tabAmount, tabDotColour, tabTitle } from "./tabText";
import "./tabs.css";

const ROW = 30;

// The tabs whose title, file name or amount holds the query, ignoring case the Turkish way.
export function filterTabs(entries: FileEntry[], query: string): FileEntry[] {
  const q = foldCase(query.trim());
  if (q === "") return entries;
  return entries.filter((e) => foldCase(`${tabTitle(e)}\n${e.fileName}\n${tabAmount(e) ?? ""}`).includes(q));
}

function MenuPanel({ onClose }: { onClose: () => void }) {
  const state = useAppState();
  const dispatch = useAppDispatch();
  const { files, tabOrder, activeTabId } = state;
  const [query, setQuery] = useState("");
  const [cursor, setCursor] = useState(0);
  const list = useRef<HTMLDivElement>(null);
  const view = useScrollViewport(list, "y");

  const entries = useMemo(() => tabOrder.map((id) => files[id]).filter(Boolean), [files, tabOrder]);
  const shown = useMemo(() => filterTabs(entries, query), [entries, query]);
  const at = Math.min(cursor, Math.max(0, shown.length - 1));

  const choose = (entry: FileEntry | undefined) => {
    if (!entry) return;
    dispatch({ type: "SET_ACTIVE_TAB", payload: { id: entry.id } });
    onClose();
  };
  const moveTo = (i: number) => {
    const next = Math.max(0, Math.min(shown.length - 1, i));
    setCursor(next);
    const el = list.current;
    if (!el) return;
    if (next * ROW < el.scrollTop) el.scrollTop = next * ROW;
    else if ((next + 1) * ROW > el.scrollTop + el.clientHeight) el.scrollTop = (next + 1) * ROW - el.clientHeight;
  };
  const onKeyDown = (e: KeyboardEvent) => {
    const page = Math.max(1, Math.floor((list.current?.clientHeight || 300) / ROW) - 1);
    const moves: Record<string, number> = { ArrowDown: at + 1, ArrowUp: at - 1, PageDown: at + page, PageUp: at - page };
    if (e.key in moves) {
      e.preventDefault();
      moveTo(moves[e.key]);
    } else if (e.key === "Enter") {
      e.preventDefault();
      choose(shown[at]);
    } else if (e.key === "Escape") {
      e.preventDefault();
      onClose();
    }
  };

  const range = fixedRange(shown.length, ROW, view.scroll, Math.min(view.size, 400));
  const rows = [];
  for (let i = range.start; i < range.end; i++) {
    const entry = shown[i];
    const amount = tabAmount(entry);
    rows.push(
      <div key={entry.id} role="option" aria-selected={i === at} data-id={entry.id}
        className={`tab-menu-row${i === at ? " is-cursor" : ""}${entry.id === activeTabId ? " is-active" : ""}`}
        style={{ top: i * ROW }} onMouseDown={(e) => e.preventDefault()} onClick={() => choose(entry)}
        onMouseMove={() => i !== at && setCursor(i)} title={entry.filePath}>
        <span className="tab-dot" style={{ background: tabDotColour(entry) }} />
        <span className="tab-menu-title mono">{tabTitle(entry)}</span>
        <span className="tab-menu-file">{entry.fileName}</span>
        {amount && <span className="tab-menu-amount mono tabular">{amount}</span>}
      </div>,
    );
  }
  return (
    <div className="tab-menu" role="dialog" aria-label="Açık sekmeler" onKeyDown={onKeyDown}>
      <input className="tab-menu-filter" autoFocus placeholder="Sekmelerde ara" aria-label="Sekmelerde ara"
        value={query} onChange={(e) => { setQuery(e.target.value); setCursor(0); if (list.current) list.current.scrollTop = 0; }} />
      <div className="tab-menu-count">
        {shown.length === entries.length ? `${entries.length} sekme` : `${shown.length} / ${entries.length} sekme`}
      </div>
      <div className="tab-menu-list" ref={list} role="listbox" aria-label="Sekmeler">
        <div style={{ height: shown.length * ROW, position: "relative" }}>{rows}</div>
      </div>
      <div className="tab-menu-actions">
        <button type="button" className="outline-button" disabled={!activeTabId || tabOrder.length < 2}
          onClick={() => { if (activeTabId) dispatch({ type: "CLOSE_OTHER_TABS", payload: { id: activeTabId } }); onClose(); }}>
          Diğer sekmeleri kapat
        </button>
        <button type="button" className="outline-button" onClick={() => { dispatch({ type: "CLOSE_ALL_TABS", payload: {} }); onClose(); }}>
          Tümünü kapat
        </button>
      </div>
    </div>
  );
}

export function TabMenu() {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const away = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", away);
    return () => document.removeEventListener("mousedown", away);
  }, [open]);
  return (
    <div className="tab-menu-box" ref={box}>
      <button type="button" className="tab-strip-button" title="Tüm sekmeler" aria-label="Tüm sekmeler"
        aria-haspopup="dialog" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        <ChevronDownIcon size={14} />
      </button>
      {open && <MenuPanel onClose={() => setOpen(false)} />}
    </div>
  );
}
