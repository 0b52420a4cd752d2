// The lines of a receipt advice: what was received, short, rejected and oversupplied, line by line.
// A rejected quantity is highlighted, with the reason for it under the item.
import type { ItemQuantity, ReceiptLine } from "../../../shared/types/model";
import { formatQuantity, isPositiveDecimal, unitLabel } from "../../../shared/format";
import { ABSENT, itemColumns, LineTable, LineText, type LineColumn } from "./LineTable";

function quantityText(q: ItemQuantity | null | undefined): string {
  return q ? `${formatQuantity(q.value)} ${unitLabel(q.unit_code)}`.trimEnd() : ABSENT;
}

const isRejected = (line: ReceiptLine) => !!line.rejected_quantity && isPositiveDecimal(line.rejected_quantity.value);
const isShort = (line: ReceiptLine) => !!line.short_quantity && isPositiveDecimal(line.short_quantity.value);

const COLUMNS: LineColumn<ReceiptLine>[] = [
  ...itemColumns<ReceiptLine>(false, (line, n) =>
    line.reject_reason ? (
      <div className="dv-receipt__reason">
        Red nedeni: <LineText text={line.reject_reason} n={n} field="reason" paged={false} />
      </div>
    ) : null,
  ),
  {
    header: "Teslim Alınan",
    className: "dv-num",
    cellClassName: "dv-num dv-nowrap dv-strong",
    cell: (line) => quantityText(line.received_quantity),
  },
  {
    header: "Eksik",
    className: "dv-num",
    cellClassName: (line) => `dv-num dv-nowrap${isShort(line) ? " dv-receipt__short" : ""}`,
    cell: (line) => quantityText(line.short_quantity),
  },
  {
    header: "Reddedilen",
    className: "dv-num",
    cellClassName: (line) => `dv-num dv-nowrap${isRejected(line) ? " dv-receipt__rejected" : ""}`,
    cellTestId: "rejected-cell",
    cell: (line) => quantityText(line.rejected_quantity),
  },
  {
    header: "Fazla",
    className: "dv-num",
    cellClassName: "dv-num dv-nowrap",
    cell: (line) => quantityText(line.oversupply_quantity),
  },
];

const rowProps = (line: ReceiptLine) => ({
  className: isRejected(line) ? "is-rejected" : undefined,
  "data-testid": "receipt-line",
});

export function ReceiptLinesTable({ lines }: { lines: ReceiptLine[] }) {
  return <LineTable testId="receipt-lines" tableClassName="dv-lines dv-receipt" columns={COLUMNS} lines={lines} rowProps={rowProps} />;
}
