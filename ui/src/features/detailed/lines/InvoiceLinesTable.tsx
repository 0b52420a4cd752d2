// An invoice's lines table "Kalemler": 50 lines a page, the page turned by the pager or by the search;
// on paper every line, with no pager.
import { useMemo, useState } from "react";
import type { InvoiceLine } from "../../../shared/types/model";
import { formatAmount, formatQuantity, unitLabel } from "../../../shared/format";
import { LINES_PER_PAGE } from "../../search";
import { ABSENT, itemColumns, LineTable, LineText, type LineColumn } from "./LineTable";
import { allowanceChargeText } from "../searchTexts";

export interface InvoiceLinesTableProps {
  lines: InvoiceLine[];
  currency: string;
  /** The search's target page, or none. */
  forcePage?: number | null;
  /** The name of the lines' tax: "KDV", or "Kesinti" where it is withheld (an e-MM's stopaj, SGK). */
  taxName?: string;
  /** Every line at once, laid out for paper (the print layout). */
  all?: boolean;
}

const NO_CHARGES: InvoiceLine["allowance_charges"] = [];

export function InvoiceLinesTable({ lines, currency, forcePage = null, taxName = "KDV", all = false }: InvoiceLinesTableProps) {
  const pageCount = all ? 1 : Math.ceil(lines.length / LINES_PER_PAGE);
  const [page, setPage] = useState(0);
  // The search turns the page whenever its target or the page count changes; a manual turn
  // afterwards stays until the target changes again.
  const [seen, setSeen] = useState<{ forcePage: number | null; pageCount: number } | null>(null);
  if (seen === null || seen.forcePage !== forcePage || seen.pageCount !== pageCount) {
    setSeen({ forcePage, pageCount });
    if (forcePage != null && forcePage !== page && forcePage >= 0 && forcePage < pageCount) setPage(forcePage);
  }
  const columns = useMemo(() => invoiceColumns(currency, taxName), [currency, taxName]);
  const current = Math.min(page, Math.max(pageCount - 1, 0));
  const from = current * LINES_PER_PAGE;
  const shown = all ? lines : lines.slice(from, from + LINES_PER_PAGE);

  return (
    <LineTable testId="lines-table" tableClassName="dv-lines" columns={columns} lines={shown} from={from} sheets={all}>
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
    </LineTable>
  );
}

const chargesOf = (line: InvoiceLine) => line.allowance_charges ?? NO_CHARGES;
const firstTaxOf = (line: InvoiceLine) => line.tax_total?.tax_subtotals?.[0] ?? null;

// The item's description, the buyer's code and the allowances and charges under its name.
function itemDetails(line: InvoiceLine, n: number) {
  return (
    <>
      {line.item_description && (
        <div className="dv-item__desc">
          <LineText text={line.item_description} n={n} field="desc" paged />
        </div>
      )}
      {line.buyers_item_id && (
        <div className="dv-item__buyer">
          Alıcı Kodu <LineText text={line.buyers_item_id} n={n} field="buyerid" paged />
        </div>
      )}
      {chargesOf(line).map((ac, j) => (
        <div key={j} className={`dv-item__ac ${ac.charge_indicator ? "dv-item__ac--charge" : "dv-item__ac--allowance"}`}>
          {ac.charge_indicator ? "+" : "\u2212"} <LineText text={allowanceChargeText(ac)} n={n} field={`ac-${j}`} paged />
        </div>
      ))}
    </>
  );
}

function invoiceColumns(currency: string, taxName: string): LineColumn<InvoiceLine>[] {
  const money = (amount: { value: string } | null | undefined) =>
    amount && amount.value ? formatAmount(amount.value, currency) : ABSENT;
  return [
    ...itemColumns<InvoiceLine>(true, itemDetails),
    {
      header: "Miktar",
      className: "dv-num",
      cellClassName: "dv-num dv-nowrap",
      cell: (line) => `${formatQuantity(line.quantity)} ${unitLabel(line.unit_code)}`.trimEnd(),
    },
    {
      header: "Birim Fiyat",
      className: "dv-num",
      cell: (line) => (line.price ? formatAmount(line.price.value, currency) : ABSENT),
    },
    {
      header: "İskonto",
      className: "dv-num",
      cell: (line) => money(chargesOf(line).find((ac) => !ac.charge_indicator)?.amount),
    },
    {
      header: `${taxName} %`,
      className: "dv-num",
      cell: (line) => {
        const percent = firstTaxOf(line)?.percent;
        return percent ? `%${percent}` : ABSENT;
      },
    },
    {
      header: `${taxName} Tutar`,
      className: "dv-num",
      cell: (line) => money(firstTaxOf(line)?.tax_amount),
    },
    {
      header: "Toplam",
      className: "dv-num",
      cellClassName: "dv-num dv-strong",
      cell: (line) => (line.line_amount ? formatAmount(line.line_amount.value, currency) : ABSENT),
    },
  ];
}
