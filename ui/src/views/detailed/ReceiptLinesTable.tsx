// The lines of a receipt advice: what was received, short, rejected and oversupplied, line by line.
// A rejected quantity is highlighted, with the reason for it under the item.
import type { ItemQuantity, ReceiptLine } from "../../types/model";
import { formatQuantity, isPositiveDecimal, unitLabel } from "../../format";
import { SectionCard } from "../../theme/primitives";
import { Highlight } from "../../search";
import { lineKey } from "./searchTexts";

const ABSENT = "—";

function quantityText(q: ItemQuantity | null | undefined): string {
  return q ? `${formatQuantity(q.value)} ${unitLabel(q.unit_code)}`.trimEnd() : ABSENT;
}

export function ReceiptLinesTable({ lines }: { lines: ReceiptLine[] }) {
  return (
    <SectionCard title="Kalemler" bodyClassName="dv-lines__body" data-testid="receipt-lines">
      <div className="dv-lines__scroll">
        <table className="dv-lines dv-receipt">
          <thead>
            <tr>
              <th className="dv-lines__no">#</th>
              <th className="dv-lines__item">Mal / Hizmet</th>
              <th className="dv-num">Teslim Alınan</th>
              <th className="dv-num">Eksik</th>
              <th className="dv-num">Reddedilen</th>
              <th className="dv-num">Fazla</th>
            </tr>
          </thead>
          <tbody>
            {lines.map((line, n) => {
              const rejected = !!line.rejected_quantity && isPositiveDecimal(line.rejected_quantity.value);
              const short = !!line.short_quantity && isPositiveDecimal(line.short_quantity.value);
              return (
                <tr key={n} className={rejected ? "is-rejected" : undefined} data-testid="receipt-line">
                  <td className="dv-lines__no dv-mono">
                    <Highlight text={line.id ?? ""} sectionKey={lineKey(n, "id")} />
                  </td>
                  <td className="dv-lines__item">
                    {line.sellers_item_id && (
                      <div className="dv-item__code dv-mono">
                        <Highlight text={line.sellers_item_id} sectionKey={lineKey(n, "code")} />
                      </div>
                    )}
                    <div className="dv-item__name">
                      <Highlight text={line.item_name ?? ""} sectionKey={lineKey(n, "name")} />
                    </div>
                    {line.reject_reason && (
                      <div className="dv-receipt__reason">
                        Red nedeni: <Highlight text={line.reject_reason} sectionKey={lineKey(n, "reason")} />
                      </div>
                    )}
                  </td>
                  <td className="dv-num dv-nowrap dv-strong">{quantityText(line.received_quantity)}</td>
                  <td className={`dv-num dv-nowrap${short ? " dv-receipt__short" : ""}`}>{quantityText(line.short_quantity)}</td>
                  <td className={`dv-num dv-nowrap${rejected ? " dv-receipt__rejected" : ""}`} data-testid="rejected-cell">
                    {quantityText(line.rejected_quantity)}
                  </td>
                  <td className="dv-num dv-nowrap">{quantityText(line.oversupply_quantity)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </SectionCard>
  );
}
