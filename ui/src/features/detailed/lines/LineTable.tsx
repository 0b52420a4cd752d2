// The "Kalemler" card of every kind with lines: a table whose columns are data. The "#" and
// "Mal / Hizmet" columns are the same for all; each kind adds its own.
import { Fragment, memo, useLayoutEffect, useRef, useState, type ReactElement, type ReactNode } from "react";
import { SectionCard } from "../../../shared/primitives";
import { Highlight } from "../../search";
import { lineKey } from "../searchTexts";
import { sheetBreaks } from "../sheetBreaks";

/** Placeholder of a cell whose record is missing (the formats' own "-" is for a missing value). */
export const ABSENT = "—";

export interface LineColumn<L> {
  header: ReactNode;
  /** The header cell's class, and the body cells' unless `cellClassName` is given. */
  className: string;
  cellClassName?: string | ((line: L) => string);
  cellTestId?: string;
  cell: (line: L, n: number) => ReactNode;
}

interface LineRowProps<L> {
  line: L;
  n: number;
  columns: LineColumn<L>[];
  rowProps?: (line: L) => { className?: string; "data-testid"?: string };
}

export interface LineTableProps<L> extends Omit<LineRowProps<L>, "line" | "n"> {
  testId: string;
  tableClassName: string;
  lines: L[];
  /** The number of the first line shown (a page of the lines starts further on). */
  from?: number;
  /** Drawn under the table (the pager). */
  children?: ReactNode;
  /** Laid out for paper: the header drawn again before the first row of each sheet. */
  sheets?: boolean;
}

export function LineTable<L>({ testId, tableClassName, columns, lines, from = 0, rowProps, children, sheets = false }: LineTableProps<L>) {
  const breaks = useSheetBreaks(sheets, lines);
  const headerCells = columns.map((column, i) => (
    <th key={i} className={column.className}>
      {column.header}
    </th>
  ));
  return (
    <SectionCard title="Kalemler" bodyClassName="dv-lines__body" data-testid={testId}>
      <div className="dv-lines__scroll">
        <table className={tableClassName}>
          <thead ref={breaks.head}>
            <tr>{headerCells}</tr>
          </thead>
          <tbody ref={breaks.body}>
            {lines.map((line, i) => (
              <Fragment key={from + i}>
                {breaks.starts.has(i) && (
                  <tr className="dv-lines__sheet-head" aria-hidden="true">
                    {headerCells}
                  </tr>
                )}
                <LineRow line={line} n={from + i} columns={columns} rowProps={rowProps} />
              </Fragment>
            ))}
          </tbody>
        </table>
      </div>
      {children}
    </SectionCard>
  );
}

const NO_BREAKS = new Set<number>();

// On paper: the rows measured once laid out (before the first paint), then the sheets' starts.
function useSheetBreaks(sheets: boolean, lines: unknown[]) {
  const head = useRef<HTMLTableSectionElement>(null);
  const body = useRef<HTMLTableSectionElement>(null);
  const [measured, setMeasured] = useState<{ lines: unknown[]; starts: Set<number> } | null>(null);
  useLayoutEffect(() => {
    if (!sheets || measured?.lines === lines || !body.current || !head.current) return;
    const sheet = body.current.closest(".dv-print") ?? body.current.ownerDocument.body;
    const origin = sheet.getBoundingClientRect().top;
    const rows = [...body.current.rows].map((row) => {
      const box = row.getBoundingClientRect();
      return { top: box.top - origin, height: box.height };
    });
    setMeasured({ lines, starts: new Set(sheetBreaks(rows, head.current.getBoundingClientRect().height)) });
  }, [sheets, lines, measured]);
  return { head, body, starts: sheets && measured?.lines === lines ? measured.starts : NO_BREAKS };
}

// Memoised: a page of lines is drawn again only when its line or the columns change.
const LineRow = memo(function LineRow({ line, n, columns, rowProps }: LineRowProps<unknown>) {
  return (
    <tr data-line-index={n} {...rowProps?.(line)}>
      {columns.map((column, i) => {
        const cellClass = column.cellClassName ?? column.className;
        return (
          <td key={i} className={typeof cellClass === "function" ? cellClass(line) : cellClass} data-testid={column.cellTestId}>
            {column.cell(line, n)}
          </td>
        );
      })}
    </tr>
  );
}) as <L>(props: LineRowProps<L>) => ReactElement;

/** One searchable text of line `n`; a paged table's matches are counted by the search beforehand. */
export function LineText({ text, n, field, paged }: { text: string; n: number; field: string; paged: boolean }) {
  return <Highlight text={text} sectionKey={lineKey(n, field)} lineIndex={paged ? n : null} precounted={paged} />;
}

interface ItemLine {
  id: string;
  item_name: string;
  sellers_item_id: string | null;
}

/** "#" and "Mal / Hizmet": the line's number, the seller's item code and the name, then `details`. */
export function itemColumns<L extends ItemLine>(paged: boolean, details: (line: L, n: number) => ReactNode): LineColumn<L>[] {
  return [
    {
      header: "#",
      className: "dv-lines__no",
      cellClassName: "dv-lines__no dv-mono",
      cell: (line, n) => <LineText text={line.id ?? ""} n={n} field="id" paged={paged} />,
    },
    {
      header: "Mal / Hizmet",
      className: "dv-lines__item",
      cell: (line, n) => (
        <>
          {line.sellers_item_id && (
            <div className="dv-item__code dv-mono">
              <LineText text={line.sellers_item_id} n={n} field="code" paged={paged} />
            </div>
          )}
          <div className="dv-item__name">
            <LineText text={line.item_name ?? ""} n={n} field="name" paged={paged} />
          </div>
          {details(line, n)}
        </>
      ),
    },
  ];
}
