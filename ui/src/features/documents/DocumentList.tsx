// The document list ("Belgeler"): every open tab as a row, sortable by any column, with a filter,
// direction and duplicate filters, totals by direction, kind and currency of the rows shown, their
// "KDV özeti", and export of those rows. Only the rows in view are drawn.
import { memo, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useAppDispatch, useAppServices, useAppState } from "../../shared/store/AppProvider";
import type { Dispatch, FileEntry } from "../../shared/store/types";
import { formatAmount } from "../../shared/format";
import { ArrowDownIcon, ArrowUpIcon, CloseIcon, SearchIcon } from "../../shared/theme/icons";
import { fixedRange, useScrollViewport } from "../../shared/primitives/virtualWindow";
import { directionOf, groupedTotals, markDuplicates, type AccountedRow } from "./accounting";
import { ExportButtons } from "./ExportButtons";
import { FirmamPanel } from "./FirmamPanel";
import { hostRowOf, useHostRows } from "./hostRows";
import { useOwnNumbers } from "./ownNumbers";
import { filterRows, listColumns, rowOf, sortRows, type Column, type DocumentRow, type Sort } from "./rows";
import { VatSummary } from "./VatSummary";
import "./documentList.css";

const ROW = 30;
const HEAD = 32;

export type DirectionFilter = "all" | "Gelen" | "Giden" | "—";
export type DuplicateFilter = "all" | "any" | "ettn" | "number";

// The sort and the filters outlive the list being closed and opened again.
const remembered: { sort: Sort | null; query: string; direction: DirectionFilter; duplicate: DuplicateFilter } = {
  sort: null, query: "", direction: "all", duplicate: "all",
};

// The rows with the host's figures, their direction from our numbers and the duplicate marks
// across all of them.
function accountedRows(base: DocumentRow[], entries: FileEntry[], own: string[]): DocumentRow[] {
  const rows = base.map((row, i) => {
    const acc = hostRowOf(entries[i]);
    const direction = acc ? directionOf(own, acc.supplier_ids, acc.customer_ids)
      : directionOf(own, row.sellerId ? [row.sellerId] : [], row.buyerId ? [row.buyerId] : []);
    return { ...row, acc, direction: row.status === "parsed" ? direction : "" } as DocumentRow;
  });
  const marks = markDuplicates(rows.map((r) => (r.status === "parsed"
    ? { ettn: r.uuid, number: r.number, supplierId: r.sellerId, digest: r.acc?.digest ?? null } : null)));
  rows.forEach((r, i) => (r.duplicate = marks[i]));
  return rows;
}

function keepRow(row: DocumentRow, direction: DirectionFilter, duplicate: DuplicateFilter): boolean {
  if (direction !== "all" && row.direction !== direction) return false;
  switch (duplicate) {
    case "any": return row.duplicate.sameEttn || row.duplicate.sameNumber;
    case "ettn": return row.duplicate.sameEttn;
    case "number": return row.duplicate.sameNumber;
    default: return true;
  }
}

const count = (n: number) => n.toLocaleString("tr-TR");

const Row = memo(function Row(props: {
  row: DocumentRow;
  columns: Column[];
  template: string;
  index: number;
  cursor: boolean;
  active: boolean;
  onPick(index: number): void;
  dispatch: Dispatch;
}) {
  const { row, columns, template, index, cursor, active, onPick, dispatch } = props;
  return (
    <div
      role="row"
      aria-rowindex={index + 2}
      aria-selected={cursor}
      data-id={row.id}
      data-status={row.status}
      data-signature={row.signature || undefined}
      data-direction={row.direction || undefined}
      data-duplicate={row.duplicate.sameEttn || row.duplicate.sameNumber ? "true" : undefined}
      className={`doclist-row${cursor ? " is-cursor" : ""}${active ? " is-active" : ""}`}
      style={{ top: HEAD + index * ROW, gridTemplateColumns: template }}
      onClick={() => onPick(index)}
      onDoubleClick={() => dispatch({ type: "SET_ACTIVE_TAB", payload: { id: row.id } })}
    >
      {columns.map((c) => {
        const text = c.text(row);
        return (
          <div key={c.key} role="gridcell" title={text} data-column={c.key}
            data-amount={c.amount && c.sort === "number" ? c.amount(row) ?? undefined : undefined}
            className={`doclist-cell${c.align ? " is-end" : ""}${c.mono ? " mono tabular" : ""} col-${c.key}`}>
            {text}
          </div>
        );
      })}
    </div>
  );
});

// Totals by direction, then kind, then currency: no sale is added to a purchase, no receipt to
// an invoice.
function Totals({ rows }: { rows: AccountedRow[] }) {
  const totals = useMemo(() => groupedTotals(rows), [rows]);
  return (
    <div className="doclist-totals" aria-label="Toplamlar">
      <span className="doclist-totals-title">Toplam</span>
      {totals.length === 0 && <span className="doclist-totals-none">Tutar yok</span>}
      {totals.map((t) => (
        <span key={`${t.direction}|${t.kind}|${t.currency}`} className="doclist-total" data-currency={t.currency}
          data-direction={t.direction || undefined} data-kind={t.kind}>
          {t.direction && <span className="doclist-total-direction">{t.direction}</span>}
          <span className="doclist-total-kind">{t.kind}</span>
          <span className="doclist-total-currency mono">{t.currency || "?"}</span>
          <span className="doclist-total-count">{count(t.count)} belge</span>
          <span>Vergi <b className="mono tabular">{formatAmount(t.taxTotal, t.currency)}</b></span>
          <span>Ödenecek <b className="mono tabular">{formatAmount(t.payable, t.currency)}</b></span>
        </span>
      ))}
    </div>
  );
}

export function DocumentList() {
  const state = useAppState();
  const dispatch = useAppDispatch();
  const { platform } = useAppServices();
  const { files, tabOrder, activeTabId } = state;
  const [query, setQuery] = useState(remembered.query);
  const [sort, setSort] = useState<Sort | null>(remembered.sort);
  const [directionFilter, setDirectionFilter] = useState<DirectionFilter>(remembered.direction);
  const [duplicateFilter, setDuplicateFilter] = useState<DuplicateFilter>(remembered.duplicate);
  const [firmamOpen, setFirmamOpen] = useState(false);
  const own = useOwnNumbers();
  const [cursorId, setCursorId] = useState<string | null>(activeTabId);
  const scroller = useRef<HTMLDivElement>(null);
  const filterBox = useRef<HTMLInputElement>(null);
  const view = useScrollViewport(scroller, "y");
  Object.assign(remembered, { query, sort, direction: directionFilter, duplicate: duplicateFilter });

  const entries = useMemo(() => tabOrder.flatMap((id) => (files[id] ? [files[id]] : [])), [files, tabOrder]);
  const hostVersion = useHostRows(platform, entries);
  const base = useMemo(() => tabOrder.flatMap((id, i) => (files[id] ? [rowOf(files[id], i)] : [])), [files, tabOrder]);
  // hostVersion: more host rows came in.
  const all = useMemo(() => accountedRows(base, entries, own), [base, entries, own, hostVersion]);
  const columns = useMemo(() => listColumns(all), [all]);
  const template = useMemo(() => columns.map((c) => `${c.width}px`).join(" "), [columns]);
  const gridWidth = useMemo(() => columns.reduce((w, c) => w + c.width, 0), [columns]);
  const kept = useMemo(() => all.filter((r) => keepRow(r, directionFilter, duplicateFilter)), [all, directionFilter, duplicateFilter]);
  const filtered = useMemo(() => filterRows(kept, query, columns), [kept, query, columns]);
  const rows = useMemo(() => sortRows(filtered, sort, columns), [filtered, sort, columns]);
  const anyDuplicate = all.some((r) => r.duplicate.sameEttn || r.duplicate.sameNumber);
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

  const toggleSort = (key: string) =>
    setSort((s) => (s?.key !== key ? { key, descending: false } : s.descending ? null : { key, descending: true }));

  const range = fixedRange(rows.length, ROW, view.scroll, Math.max(0, view.size - HEAD), 6);
  const drawn = [];
  for (let i = range.start; i < range.end; i++) {
    const row = rows[i];
    drawn.push(<Row key={row.id} row={row} columns={columns} template={template} index={i} cursor={i === cursor}
      active={row.id === activeTabId} onPick={moveTo} dispatch={dispatch} />);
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
        <select className="doclist-select" aria-label="Yön" value={directionFilter} disabled={own.length === 0}
          title={own.length === 0 ? "Yön için önce Firmam'ı girin" : "Yöne göre süz"}
          onChange={(e) => setDirectionFilter(e.target.value as DirectionFilter)}>
          <option value="all">Tüm yönler</option>
          <option value="Gelen">Gelen</option>
          <option value="Giden">Giden</option>
          <option value="—">Yön yok (—)</option>
        </select>
        <select className="doclist-select" aria-label="Mükerrer" value={duplicateFilter}
          title={anyDuplicate ? "Mükerrer belgeleri süz" : "Mükerrer belge yok"}
          onChange={(e) => setDuplicateFilter(e.target.value as DuplicateFilter)}>
          <option value="all">Tüm belgeler</option>
          <option value="any">Mükerrer (hepsi)</option>
          <option value="ettn">Aynı ETTN</option>
          <option value="number">Aynı numara, farklı ETTN</option>
        </select>
        <button type="button" className="outline-button doclist-firmam-button" aria-haspopup="dialog" aria-expanded={firmamOpen}
          title={own.length ? `Firmam: ${own.join(", ")}` : "Kendi VKN/TCKN numaralarınızı girin"}
          onClick={() => setFirmamOpen((o) => !o)}>
          Firmam{own.length ? ` (${own.length})` : ""}
        </button>
        <ExportButtons rows={rows} own={own} />
        <button type="button" className="outline-button doclist-close" title="Listeyi kapat (Esc)" aria-label="Listeyi kapat" onClick={close}>
          <CloseIcon size={14} />
        </button>
        {firmamOpen && <FirmamPanel own={own} onClose={() => setFirmamOpen(false)} />}
      </div>
      <div className="doclist-grid" ref={scroller} role="grid" aria-label="Belge listesi" aria-rowcount={rows.length + 1}
        tabIndex={0} onKeyDown={(e) => onKeyDown(e, false)}>
        <div className="doclist-body" style={{ height: HEAD + rows.length * ROW, width: gridWidth }}>
          <div className="doclist-head" role="row" aria-rowindex={1} style={{ gridTemplateColumns: template }}>
            {columns.map((c) => {
              const sorted = sort?.key === c.key;
              return (
                <div key={c.key} role="columnheader" data-column={c.key} className={`doclist-cell${c.align ? " is-end" : ""}`}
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
          <div className="doclist-empty">{all.length ? "Süzgece uyan belge yok" : "Açık belge yok"}</div>
        )}
      </div>
      <Totals rows={rows} />
      <VatSummary rows={rows} />
    </section>
  );
}
