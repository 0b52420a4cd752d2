// The lines table "Kalemler": 50 lines a page, the page turned by the pager or by the search;
// on paper every line, with no pager.
import { Fragment, memo, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import type { InvoiceLine } from "../../types/model";
import { formatAmount, formatQuantity, unitLabel } from "../../format";
import { SectionCard } from "../../theme/primitives";
import { Highlight, LINES_PER_PAGE } from "../../search";
import { allowanceChargeText, lineKey } from "./searchTexts";
import { sheetBreaks } from "./sheetBreaks";

/** Placeholder of a cell whose record is missing (the formats' own "-" is for a missing value). */
const ABSENT = "—";

export interface LinesTableProps {
  lines: InvoiceLine[];
  currency: string;
  /** The search's target page, or none. */
  forcePage?: number | null;
  /** The name of the lines' tax: "KDV", or "Kesinti" where it is withheld (an e-MM's stopaj, SGK). */
  taxName?: string;
  /** Every line at once (the print layout). */
  all?: boolean;
}

const NO_CHARGES: InvoiceLine["allowance_charges"] = [];

export function LinesTable({ lines, currency, forcePage = null, taxName = "KDV", all = false }: LinesTableProps) {
  const pageCount = all ? 1 : Math.ceil(lines.length / LINES_PER_PAGE);
  const [page, setPage] = useState(0);
  // The search turns the page whenever its target or the page count changes; a manual turn
  // afterwards stays until the target changes again.
  const [seen, setSeen] = useState<{ forcePage: number | null; pageCount: number } | null>(null);
  if (seen === null || seen.forcePage !== forcePage || seen.pageCount !== pageCount) {
    setSeen({ forcePage, pageCount });
    if (forcePage != null && forcePage !== page && forcePage >= 0 && forcePage < pageCount) setPage(forcePage);
  }
  const current = Math.min(page, Math.max(pageCount - 1, 0));
  const from = current * LINES_PER_PAGE;
  const shown = all ? lines : lines.slice(from, from + LINES_PER_PAGE);
  const breaks = useSheetBreaks(all, lines);
  const head = (
    <>
      <th className="dv-lines__no">#</th>
      <th className="dv-lines__item">Mal / Hizmet</th>
      <th className="dv-num">Miktar</th>
      <th className="dv-num">Birim Fiyat</th>
      <th className="dv-num">İskonto</th>
      <th className="dv-num">{taxName} %</th>
      <th className="dv-num">{taxName} Tutar</th>
      <th className="dv-num">Toplam</th>
    </>
  );

  return (
    <SectionCard title="Kalemler" bodyClassName="dv-lines__body" data-testid="lines-table">
      <div className="dv-lines__scroll">
        <table className="dv-lines">
          <thead ref={breaks.head}>
            <tr>{head}</tr>
          </thead>
          <tbody ref={breaks.body}>
            {shown.map((line, i) => (
              <SheetStart key={from + i} at={breaks.starts.has(i)} head={head}>
                <LineRow line={line} index={from + i} currency={currency} />
              </SheetStart>
            ))}
          </tbody>
        </table>
      </div>
      {pageCount > 1 && (
        <div className="dv-pager" data-testid="lines-pager">
          <span className="dv-pager__info">
            {lines.length} kalem · sayfa {current + 1}/{pageCount}
          </span>
          <span className="dv-pager__buttons">
            <button type="button" disabled={current === 0} onClick={() => setPage(current - 1)}>
              ← Önceki
            </button>
            <button type="button" disabled={current >= pageCount - 1} onClick={() => setPage(current + 1)}>
              Sonraki →
            </button>
          </span>
        </div>
      )}
    </SectionCard>
  );
}

// A row that begins a sheet on paper has the header again before it.
function SheetStart({ at, head, children }: { at: boolean; head: ReactNode; children: ReactNode }) {
  return (
    <Fragment>
      {at && (
        <tr className="dv-lines__sheet-head" aria-hidden="true">
          {head}
        </tr>
      )}
      {children}
    </Fragment>
  );
}

const NO_BREAKS = new Set<number>();

// On paper: the rows measured once laid out (before the first paint), then the sheets' starts.
function useSheetBreaks(all: boolean, lines: InvoiceLine[]) {
  const head = useRef<HTMLTableSectionElement>(null);
  const body = useRef<HTMLTableSectionElement>(null);
  const [measured, setMeasured] = useState<{ lines: InvoiceLine[]; starts: Set<number> } | null>(null);
  useLayoutEffect(() => {
    if (!all || measured?.lines === lines || !body.current || !head.current) return;
    const sheet = body.current.closest(".dv-print") ?? body.current.ownerDocument.body;
    const origin = sheet.getBoundingClientRect().top;
    const rows = [...body.current.rows].map((row) => {
      const box = row.getBoundingClientRect();
      return { top: box.top - origin, height: box.height };
    });
    const starts = new Set(sheetBreaks(rows, head.current.getBoundingClientRect().height));
    setMeasured({ lines, starts });
  }, [all, lines, measured]);
  return { head, body, starts: all && measured?.lines === lines ? measured.starts : NO_BREAKS };
}

const LineRow = memo(function LineRow({ line, index: n, currency }: { line: InvoiceLine; index: number; currency: string }) {
  const charges = line.allowance_charges ?? NO_CHARGES;
  const allowance = charges.find((ac) => !ac.charge_indicator);
  const firstTax = line.tax_total?.tax_subtotals?.[0] ?? null;
  const quantity = `${formatQuantity(line.quantity)} ${unitLabel(line.unit_code)}`.trimEnd();

  return (
    <tr>
      <td className="dv-lines__no dv-mono">
        <Highlight text={line.id ?? ""} sectionKey={lineKey(n, "id")} lineIndex={n} precounted />
      </td>
      <td className="dv-lines__item">
        {line.sellers_item_id && (
          <div className="dv-item__code dv-mono">
            <Highlight text={line.sellers_item_id} sectionKey={lineKey(n, "code")} lineIndex={n} precounted />
          </div>
        )}
        <div className="dv-item__name">
          <Highlight text={line.item_name ?? ""} sectionKey={lineKey(n, "name")} lineIndex={n} precounted />
        </div>
        {line.item_description && (
          <div className="dv-item__desc">
            <Highlight text={line.item_description} sectionKey={lineKey(n, "desc")} lineIndex={n} precounted />
          </div>
        )}
        {line.buyers_item_id && (
          <div className="dv-item__buyer">
            Alıcı Kodu{" "}
            <Highlight text={line.buyers_item_id} sectionKey={lineKey(n, "buyerid")} lineIndex={n} precounted />
          </div>
        )}
        {charges.map((ac, j) => (
          <div key={j} className={`dv-item__ac ${ac.charge_indicator ? "dv-item__ac--charge" : "dv-item__ac--allowance"}`}>
            {ac.charge_indicator ? "+" : "\u2212"}{" "}
            <Highlight text={allowanceChargeText(ac)} sectionKey={lineKey(n, `ac-${j}`)} lineIndex={n} precounted />
          </div>
        ))}
      </td>
      <td className="dv-num dv-nowrap">{quantity}</td>
      <td className="dv-num">{line.price ? formatAmount(line.price.value, currency) : ABSENT}</td>
      <td className="dv-num">
        {allowance?.amount && allowance.amount.value ? formatAmount(allowance.amount.value, currency) : ABSENT}
      </td>
      <td className="dv-num">{firstTax?.percent ? `%${firstTax.percent}` : ABSENT}</td>
      <td className="dv-num">
        {firstTax?.tax_amount && firstTax.tax_amount.value ? formatAmount(firstTax.tax_amount.value, currency) : ABSENT}
      </td>
      <td className="dv-num dv-strong">{line.line_amount ? formatAmount(line.line_amount.value, currency) : ABSENT}</td>
    </tr>
  );
});
