// "KDV özeti" of the rows shown: for each direction and currency, base and VAT for each rate,
// withheld VAT for each code and the other taxes; the figures a VAT return needs.
import { useMemo } from "react";
import { formatAmount } from "../../shared/format";
import { vatSummary, type AccountedRow } from "./accounting";

export function VatSummary({ rows }: { rows: AccountedRow[] }) {
  const groups = useMemo(() => vatSummary(rows), [rows]);
  if (groups.length === 0) return null;
  return (
    <section className="doclist-vat" aria-label="KDV özeti">
      <h3 className="doclist-vat-title">KDV özeti</h3>
      <div className="doclist-vat-groups">
        {groups.map((g) => (
          <table key={`${g.direction}|${g.currency}`} className="doclist-vat-group" data-direction={g.direction || "none"}
            data-currency={g.currency}>
            <caption>{[g.direction && g.direction !== "—" ? g.direction : g.direction === "—" ? "Yön yok" : "", g.currency || "?"].filter(Boolean).join(" · ")} <span>{g.count.toLocaleString("tr-TR")} belge</span></caption>
            <thead>
              <tr><th scope="col">Vergi</th><th scope="col">Matrah</th><th scope="col">Tutar</th></tr>
            </thead>
            <tbody>
              {g.rates.map((r) => (
                <tr key={`vat${r.rate}`} data-figure={`vat:${r.rate}`}>
                  <th scope="row">KDV %{r.rate}</th>
                  <td className="mono tabular" data-amount={r.base}>{formatAmount(r.base, g.currency)}</td>
                  <td className="mono tabular" data-amount={r.tax}>{formatAmount(r.tax, g.currency)}</td>
                </tr>
              ))}
              {g.withholding.map((w) => (
                <tr key={`wh${w.code}`} data-figure={`withholding:${w.code}`}>
                  <th scope="row">Tevkifat {w.code}</th>
                  <td />
                  <td className="mono tabular" data-amount={w.amount}>{formatAmount(w.amount, g.currency)}</td>
                </tr>
              ))}
              {g.otherTaxes.map((t) => (
                <tr key={`tax${t.code}`} data-figure={`tax:${t.code}`}>
                  <th scope="row">{t.name || "Vergi"} ({t.code})</th>
                  <td />
                  <td className="mono tabular" data-amount={t.amount}>{formatAmount(t.amount, g.currency)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        ))}
      </div>
    </section>
  );
}
