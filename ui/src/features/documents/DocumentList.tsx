// The document list ("Belgeler"): every open tab as a row, sortable by any column, with a filter,
// totals per currency of the rows shown and export of those rows. Only the rows in view are drawn.
import { memo, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useAppDispatch, useAppState } from "../../shared/store/AppProvider";
import type { Dispatch } from "../../shared/store/types";
import { formatAmount } from "../../shared/format";
import { ArrowDownIcon, ArrowUpIcon, CloseIcon, SearchIcon } from "../../shared/theme/icons";
import { fixedRange, useScrollViewport } from "../../shared/primitives/virtualWindow";
import { ExportButtons } from "./ExportButtons";
import {
  COLUMNS, filterRows, rowOf, sortRows, totalsByCurrency, type ColumnKey, type DocumentRow, type Sort,
} from "./rows";
import "./documentList.css";

const ROW = 30;
const HEAD = 32;
const GRID_TEMPLATE = COLUMNS.map((c) => `${c.width}px`).join(" ");
const GRID_WIDTH = COLUMNS.reduce((w, c) => w + c.width, 0);

// The sort and the filter outlive the list being closed and opened again.
const remembered: { sort: Sort | null; query: string } = { sort: null, query: "" };

const count = (n: number) => n.toLocaleString("tr-TR");

const Row = memo(function Row(props: {
  row: DocumentRow;
  index: number;
  cursor: boolean;
  active: boolean;
  onPick(index: number): void;
  dispatch: Dispatch;
}) {
  const { row, index, cursor, active, onPick, dispatch } = props;
  return (
    <div
      role="row"
      aria-rowindex={index + 2}
      aria-selected={cursor}
      data-id={row.id}
      data-status={row.status}
      data-signature={row.signature || undefined}
      className={`doclist-row${cursor ? " is-cursor" : ""}${active ? " is-active" : ""}`}
      style={{ top: HEAD + index * ROW, gridTemplateColumns: GRID_TEMPLATE }}
      onClick={() => onPick(index)}
      onDoubleClick={() => dispatch({ type: "SET_ACTIVE_TAB", payload: { id: row.id } })}
    >
      {COLUMNS.map((c) => {
        const text = c.text(row);
        return (
          <div key={c.key} role="gridcell" title={text}
            className={`doclist-cell${c.align ? " is-end" : ""}${c.mono ? " mono tabular" : ""} col-${c.key}`}>
            {text}
          </div>
        );
      })}
    </div>
  );
});

function Totals({ rows }: { rows: DocumentRow[] }) {
  const totals = useMemo(() => totalsByCurrency(rows), [rows]);
  return (
    <div className="doclist-totals" aria-label="Toplamlar">
      <span className="doclist-totals-title">Toplam</span>
      {totals.length === 0 && <span className="doclist-totals-none">Tutar yok</span>}
      {totals.map((t) => (
        <span key={t.currency} className="doclist-total" data-currency={t.currency}>
          <span className="doclist-total-currency mono">{t.currency || "?"}</span>
          <span className="doclist-total-count">{count(t.count)} belge</span>
          <span>KDV <b className="mono tabular">{formatAmount(t.taxTotal, t.currency)}</b></span>
          <span>Ödenecek <b className="mono tabular">{formatAmount(t.payable, t.currency)}</b></span>
        </span>
      ))}
    </div>
  );
}

export function DocumentList() {
  const state = useAppState();
  const dispatch = useAppDispatch();
  const { files, tabOrder, activeTabId } = state;
  const [query, setQuery] = useState(remembered.query);
  const [sort, setSort] = useState<Sort | null>(remembered.sort);
  const [cursorId, setCursorId] = useState<string | null>(activeTabId);
  const scroller = useRef<HTMLDivElement>(null);
  const filterBox = useRef<HTMLInputElement>(null);
  const view = useScrollViewport(scroller, "y");
  remembered.query = query;
  remembered.sort = sort;

  const all = useMemo(() => tabOrder.flatMap((id, i) => (files[id] ? [rowOf(files[id], i)] : [])), [files, tabOrder]);
  const filtered = useMemo(() => filterRows(all, query), [all, query]);
  const rows = useMemo(() => sortRows(filtered, sort), [filtered, sort]);
  const found = cursorId ? rows.findIndex((r) => r.id === cursorId) : -1;
  const cursor = found >= 0 ? found : rows.length ? 0 : -1;

  // The filter takes the focus once the list is on screen: focusing forces a layout of the page,
  // which, inside the render that opens the list, held its first paint back.
  useEffect(() => {
    const frame = requestAnimationFrame(() => filterBox.current?.focus({ preventScroll: true }));
    return () => cancelAnimationFrame(frame);
  }, []);

  // Ctrl/Cmd+F while the list is shown goes to its filter.
  useEffect(() => {
    const focus = () => filterBox.current?.focus();
    document.addEventListener("open-search", focus);
    return () => document.removeEventListener("open-search", focus);
  }, []);

  const scrollToRow = (i: number) => {
    const el = scroller.current;
    if (!el) return;
    const top = i * ROW;
    const height = el.clientHeight - HEAD;
    if (top < el.scrollTop) el.scrollTop = top;
    else if (height > 0 && top + ROW > el.scrollTop + height) el.scrollTop = top + ROW - height;
  };
  const moveTo = (i: number) => {
    if (rows.length === 0) return;
    const next = Math.max(0, Math.min(rows.length - 1, i));
    setCursorId(rows[next].id);
    scrollToRow(next);
  };
  const open = (i: number) => {
    const row = rows[i];
    if (row) dispatch({ type: "SET_ACTIVE_TAB", payload: { id: row.id } });
  };
  const close = () => dispatch({ type: "SET_LIST_OPEN", payload: { isListOpen: false } });

  const onKeyDown = (e: KeyboardEvent, inFilter: boolean) => {
    const page = Math.max(1, Math.floor(((scroller.current?.clientHeight || 600) - HEAD) / ROW) - 1);
    const moves: Record<string, number> = {
      ArrowDown: cursor + 1, ArrowUp: cursor - 1, PageDown: cursor + page, PageUp: cursor - page,
    };
    if (!inFilter) Object.assign(moves, { Home: 0, End: rows.length - 1 });
    if (e.key in moves) {
      e.preventDefault();
      moveTo(moves[e.key]);
    } else if (e.key === "Enter") {
      e.preventDefault();
      open(cursor);
    } else if (e.key === "Escape") {
      e.preventDefault();
      if (inFilter && query) setQuery("");
      else close();
    }
  };

  const toggleSort = (key: ColumnKey) =>
    setSort((s) => (s?.key !== key ? { key, descending: false } : s.descending ? null : { key, descending: true }));

  const range = fixedRange(rows.length, ROW, view.scroll, Math.max(0, view.size - HEAD), 6);
  const drawn = [];
  for (let i = range.start; i < range.end; i++) {
    const row = rows[i];
    drawn.push(<Row key={row.id} row={row} index={i} cursor={i === cursor} active={row.id === activeTabId}
      onPick={moveTo} dispatch={dispatch} />);
  }

  return (
    <section className="doclist" aria-label="Belgeler">
      <div className="doclist-toolbar">
        <h2 className="doclist-title">Belgeler</h2>
        <span className="doclist-count" aria-live="polite">
          {rows.length === all.length ? `${count(all.length)} belge` : `${count(rows.length)} / ${count(all.length)} belge`}
        </span>
        <label className="doclist-filter">
          <SearchIcon size={14} />
          <input ref={filterBox} type="search" value={query} placeholder="Tüm sütunlarda ara"
            aria-label="Belgelerde ara" onChange={(e) => setQuery(e.target.value)} onKeyDown={(e) => onKeyDown(e, true)} />
        </label>
        <ExportButtons rows={rows} />
        <button type="button" className="outline-button doclist-close" title="Listeyi kapat (Esc)" aria-label="Listeyi kapat" onClick={close}>
          <CloseIcon size={14} />
        </button>
      </div>
      <div className="doclist-grid" ref={scroller} role="grid" aria-label="Belge listesi" aria-rowcount={rows.length + 1}
        tabIndex={0} onKeyDown={(e) => onKeyDown(e, false)}>
        <div className="doclist-body" style={{ height: HEAD + rows.length * ROW, width: GRID_WIDTH }}>
          <div className="doclist-head" role="row" aria-rowindex={1} style={{ gridTemplateColumns: GRID_TEMPLATE }}>
            {COLUMNS.map((c) => {
              const sorted = sort?.key === c.key;
              return (
                <div key={c.key} role="columnheader" className={`doclist-cell${c.align ? " is-end" : ""}`}
                  aria-sort={sorted ? (sort.descending ? "descending" : "ascending") : "none"}>
                  <button type="button" onClick={() => toggleSort(c.key)} title={`${c.label} sütununa göre sırala`}>
                    {c.label}
                    {sorted && (sort.descending ? <ArrowDownIcon size={12} /> : <ArrowUpIcon size={12} />)}
                  </button>
                </div>
              );
            })}
          </div>
          {drawn}
        </div>
        {rows.length === 0 && (
          <div className="doclist-empty">{all.length ? "Aramaya uyan belge yok" : "Açık belge yok"}</div>
        )}
      </div>
      <Totals rows={rows} />
    </section>
  );
}
