// The totals card "Toplam": line total, discount, VAT rows, withholding rows, tax-inclusive and payable.
import type { MonetaryTotal, MoneyAmount, TaxTotal } from "../../types/model";
import { formatAmount, isPositiveDecimal } from "../../format";
import { SectionCard } from "../../theme/primitives";
import { Highlight } from "../../search";

export interface TotalsCardProps {
  monetaryTotal: MonetaryTotal;
  taxTotal: TaxTotal | null;
  withholdingTaxTotal: TaxTotal | null;
  currency: string;
}

const ABSENT = "—";

function Row({ label, text, sectionKey }: { label: string; text: string; sectionKey: string }) {
  return (
    <div className="dv-totals__row">
      <span className="dv-totals__label">{label}</span>
      <span className="dv-totals__value">
        <Highlight text={text} sectionKey={sectionKey} />
      </span>
    </div>
  );
}

export function TotalsCard({ monetaryTotal: total, taxTotal, withholdingTaxTotal, currency }: TotalsCardProps) {
  const amount = (money: MoneyAmount | null | undefined) => (money ? formatAmount(money.value, currency) : ABSENT);
  const allowance = total.allowance_total_amount;

  return (
    <SectionCard title="Toplam" data-testid="totals-card">
      <div className="dv-totals">
        {total.line_extension_amount && (
          <Row label="Mal/Hizmet Toplamı" text={amount(total.line_extension_amount)} sectionKey="4-totals-line" />
        )}
        {allowance && isPositiveDecimal(allowance.value) && (
          <Row label="Toplam İskonto" text={amount(allowance)} sectionKey="4-totals-allowance" />
        )}
        {taxTotal?.tax_subtotals?.map((sub, i) => (
          <Row key={`tax-${i}`} label={`%${sub.percent || "?"} KDV`} text={amount(sub.tax_amount)} sectionKey={`4-totals-tax-${i}`} />
        ))}
        {withholdingTaxTotal?.tax_subtotals?.map((sub, i) => (
          <Row
            key={`wht-${i}`}
            label={sub.percent ? `Tevkifat (%${sub.percent})` : "Tevkifat"}
            text={amount(sub.tax_amount)}
            sectionKey={`4-totals-wht-${i}`}
          />
        ))}
        {total.tax_inclusive_amount && (
          <Row label="Vergiler Dahil" text={amount(total.tax_inclusive_amount)} sectionKey="4-totals-inclusive" />
        )}
        <hr className="dv-totals__rule" />
        {total.payable_amount && (
          <div className="dv-totals__payable">
            <span className="dv-totals__payable-label">Ödenecek</span>
            <span className="dv-totals__payable-value" data-testid="payable-amount">
              <Highlight text={amount(total.payable_amount)} sectionKey="4-totals-payable" />
            </span>
          </div>
        )}
      </div>
    </SectionCard>
  );
}
