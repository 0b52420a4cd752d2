// The totals card "Toplam": line total, discount, VAT rows, withholding rows, tax-inclusive and payable.
// Receipts read as receipts: an e-SMM has its gross fee, VAT, stopaj and net amount; an e-MM its
// gross amount, its withholdings (stopaj, SGK/Bağkur; written as its tax totals) and net amount.
import type { MonetaryTotal, MoneyAmount, TaxSubtotal, TaxTotal } from "../../shared/types/model";
import { formatAmount, isPositiveDecimal } from "../../shared/format";
import { SectionCard } from "../../shared/primitives";
import { Highlight } from "../search";

export interface TotalsCardProps {
  monetaryTotal: MonetaryTotal;
  taxTotal: TaxTotal | null;
  withholdingTaxTotal: TaxTotal | null;
  currency: string;
  /** "smm" and "emm" for the two receipts; an invoice otherwise. */
  mode?: TotalsMode;
}

export type TotalsMode = "invoice" | "smm" | "emm";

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

/** A receipt's withholding row: the tax's own name (GV. STOPAJI, Bağkur) or "Stopaj", then (%rate). */
export function withholdingLabel(sub: TaxSubtotal): string {
  const name = sub.tax_name?.trim() || "Stopaj";
  return sub.percent ? `${name} (%${sub.percent})` : name;
}

export function TotalsCard({ monetaryTotal: total, taxTotal, withholdingTaxTotal, currency, mode = "invoice" }: TotalsCardProps) {
  const receipt = mode !== "invoice";
  // An e-MM carries its withholdings as tax totals: they are shown as withholding rows.
  const vat = mode === "emm" ? null : taxTotal;
  const withholdings = [
    ...(mode === "emm" ? taxTotal?.tax_subtotals ?? [] : []),
    ...(withholdingTaxTotal?.tax_subtotals ?? []),
  ];
  const amount = (money: MoneyAmount | null | undefined) => (money ? formatAmount(money.value, currency) : ABSENT);
  const allowance = total.allowance_total_amount;

  return (
    <SectionCard title="Toplam" data-testid="totals-card">
      <div className="dv-totals">
        {total.line_extension_amount && (
          <Row label={mode === "smm" ? "Brüt Ücret" : receipt ? "Brüt Tutar" : "Mal/Hizmet Toplamı"} text={amount(total.line_extension_amount)} sectionKey="4-totals-line" />
        )}
        {allowance && isPositiveDecimal(allowance.value) && (
          <Row label="Toplam İskonto" text={amount(allowance)} sectionKey="4-totals-allowance" />
        )}
        {vat?.tax_subtotals?.map((sub, i) => (
          <Row key={`tax-${i}`} label={`%${sub.percent || "?"} KDV`} text={amount(sub.tax_amount)} sectionKey={`4-totals-tax-${i}`} />
        ))}
        {withholdings.map((sub, i) => (
          <Row
            key={`wht-${i}`}
            label={receipt ? withholdingLabel(sub) : sub.percent ? `Tevkifat (%${sub.percent})` : "Tevkifat"}
            text={amount(sub.tax_amount)}
            sectionKey={`4-totals-wht-${i}`}
          />
        ))}
        {total.tax_inclusive_amount && mode !== "emm" && (
          <Row label="Vergiler Dahil" text={amount(total.tax_inclusive_amount)} sectionKey="4-totals-inclusive" />
        )}
        <hr className="dv-totals__rule" />
        {total.payable_amount && (
          <div className="dv-totals__payable">
            <span className="dv-totals__payable-label">{receipt ? "Net Tutar" : "Ödenecek"}</span>
            <span className="dv-totals__payable-value" data-testid="payable-amount">
              <Highlight text={amount(total.payable_amount)} sectionKey="4-totals-payable" />
            </span>
          </div>
        )}
      </div>
    </SectionCard>
  );
}
