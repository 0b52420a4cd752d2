// What an accountant reads off the list: the host's figures of each document (document_list_rows),
// its direction seen from "Firmam", duplicate marks, totals grouped by direction, kind and
// currency, and the "KDV özeti" of the rows shown. Amounts stay decimal texts and are summed digit
// for digit.
import { readDecimal } from "../../shared/format";

// One row of the host command `document_list_rows` (docs/document-list.md), as far as the list reads it.
export interface HostListRow {
  file_path: string;
  status: "parsed" | "error";
  uuid: string | null;
  type_label: string | null;
  profile_label: string | null;
  due_date: string | null;
  seller_tax_office: string | null;
  buyer_tax_office: string | null;
  supplier_ids: string[];
  customer_ids: string[];
  exchange_rate: string | null;
  line_total: string | null;
  allowance_total: string | null;
  charge_total: string | null;
  vat: { rate: string; base: string; tax: string }[];
  exemption_codes: string[];
  withholding: { code: string; percent: string; amount: string }[];
  other_taxes: { code: string; name: string; amount: string }[];
  tax_inclusive: string | null;
  reference: string | null;
  iban: string | null;
  checks: { errors: number; warnings: number; notes: number } | null;
  digest: string | null;
}

export type Direction = "" | "Gelen" | "Giden" | "—";

// "Gelen" when one of our numbers is the customer's (or the delivery customer's), "Giden" when it
// is the supplier's (issued to ourselves too), "—" otherwise; "" without numbers of our own.
export function directionOf(own: readonly string[], supplierIds: readonly string[], customerIds: readonly string[]): Direction {
  if (own.length === 0) return "";
  const ours = (ids: readonly string[]) => ids.some((id) => own.includes(id.trim()));
  if (ours(supplierIds)) return "Giden";
  if (ours(customerIds)) return "Gelen";
  return "—";
}

// Our numbers from what the user typed: runs of digits, each once, in order.
export function parseOwnNumbers(text: string): string[] {
  const numbers = text.match(/\d+/g) ?? [];
  return [...new Set(numbers)];
}

// A VKN has 10 digits, a TCKN 11.
export function isTaxNumber(number: string): boolean {
  return /^\d{10,11}$/.test(number);
}

export interface DuplicateMark {
  sameEttn: boolean;
  bytesDiffer: boolean | null; // the texts of the rows sharing the ETTN differ; null until the host read them all
  sameNumber: boolean; // the same number from the same supplier under another ETTN
}

export const NO_DUPLICATE: DuplicateMark = Object.freeze({ sameEttn: false, bytesDiffer: false, sameNumber: false });

export function duplicateText(mark: DuplicateMark): string {
  const parts: string[] = [];
  if (mark.sameEttn) {
    parts.push(mark.bytesDiffer === null ? "Mükerrer (aynı ETTN)"
      : mark.bytesDiffer ? "Mükerrer (aynı ETTN, farklı içerik)" : "Mükerrer (aynı ETTN, aynı içerik)");
  }
  if (mark.sameNumber) parts.push("Mükerrer (aynı numara, farklı ETTN)");
  return parts.join("; ");
}

export interface DuplicateKey {
  ettn: string;
  number: string;
  supplierId: string;
  digest: string | null;
}

// The marks of rows listed together, in their order (the host's rule: mark_duplicates).
export function markDuplicates(keys: readonly (DuplicateKey | null)[]): DuplicateMark[] {
  const byEttn = new Map<string, number[]>();
  const byNumber = new Map<string, number[]>();
  keys.forEach((k, i) => {
    if (!k) return;
    const ettn = k.ettn.trim().toUpperCase();
    if (ettn) byEttn.set(ettn, [...(byEttn.get(ettn) ?? []), i]);
    if (k.number) {
      const key = `${k.supplierId}\u0000${k.number}`;
      byNumber.set(key, [...(byNumber.get(key) ?? []), i]);
    }
  });
  const marks: DuplicateMark[] = keys.map(() => ({ ...NO_DUPLICATE }));
  for (const group of byEttn.values()) {
    if (group.length < 2) continue;
    const unknown = group.some((j) => keys[j]!.digest === null);
    for (const i of group) {
      marks[i].sameEttn = true;
      marks[i].bytesDiffer = unknown ? null : group.some((j) => keys[j]!.digest !== keys[i]!.digest);
    }
  }
  for (const group of byNumber.values()) {
    for (const i of group) {
      const own = keys[i]!.ettn.trim().toUpperCase();
      if (group.some((j) => keys[j]!.ettn.trim().toUpperCase() !== own)) marks[i].sameNumber = true;
    }
  }
  return marks;
}

// Exact decimal sums, digit for digit: amounts as integers of the smallest unit written.
export class DecimalSum {
  private units = 0n;
  private scale = 0;
  private any = false;
  add(text: string | null | undefined): void {
    const d = readDecimal(text ?? null);
    if (!d) return;
    let fraction = d.fraction;
    if (fraction.length > this.scale) {
      this.units *= 10n ** BigInt(fraction.length - this.scale);
      this.scale = fraction.length;
    } else fraction = fraction.padEnd(this.scale, "0");
    const units = BigInt((d.integer || "0") + fraction);
    this.units += d.negative ? -units : units;
    this.any = true;
  }
  get empty(): boolean {
    return !this.any;
  }
  toString(): string {
    const negative = this.units < 0n;
    const digits = (negative ? -this.units : this.units).toString().padStart(this.scale + 1, "0");
    const integer = digits.slice(0, digits.length - this.scale);
    const fraction = digits.slice(digits.length - this.scale);
    return `${negative ? "-" : ""}${integer}${fraction ? "." + fraction : ""}`;
  }
}

// What the sums need of a row.
export interface AccountedRow {
  status: string;
  direction: Direction;
  currency: string;
  kindGroup: string; // "Fatura", "İade Faturası", "Serbest Meslek Makbuzu", "Müstahsil Makbuzu"; "" for no amounts
  payable: string | null;
  taxTotal: string | null;
  acc: HostListRow | null;
}

// Rates in the order of their value; "?" (no percent written) last.
export function compareRates(a: string, b: string): number {
  const x = Number(a);
  const y = Number(b);
  if (Number.isNaN(x) || Number.isNaN(y)) return Number.isNaN(x) === Number.isNaN(y) ? a.localeCompare(b) : Number.isNaN(x) ? 1 : -1;
  return x - y;
}

export interface VatGroup {
  direction: Direction;
  currency: string;
  count: number;
  rates: { rate: string; base: string; tax: string }[];
  withholding: { code: string; amount: string }[];
  otherTaxes: { code: string; name: string; amount: string }[];
}

const directionOrder: Record<string, number> = { Gelen: 0, Giden: 1, "—": 2, "": 3 };
const currencyOrder = (a: string, b: string) => (a === b ? 0 : a === "TRY" ? -1 : b === "TRY" ? 1 : a.localeCompare(b));

// "KDV özeti": for each direction and currency of the rows given, base and VAT for each rate,
// withheld VAT for each code and the other taxes for each code.
export function vatSummary(rows: readonly AccountedRow[]): VatGroup[] {
  interface Sums {
    count: number;
    rates: Map<string, { base: DecimalSum; tax: DecimalSum }>;
    withholding: Map<string, DecimalSum>;
    other: Map<string, { name: string; amount: DecimalSum }>;
  }
  const groups = new Map<string, { direction: Direction; currency: string; sums: Sums }>();
  for (const row of rows) {
    const acc = row.acc;
    if (row.status !== "parsed" || !acc) continue;
    if (acc.vat.length === 0 && acc.withholding.length === 0 && acc.other_taxes.length === 0) continue;
    const key = `${row.direction}\u0000${row.currency}`;
    let group = groups.get(key);
    if (!group) {
      group = { direction: row.direction, currency: row.currency, sums: { count: 0, rates: new Map(), withholding: new Map(), other: new Map() } };
      groups.set(key, group);
    }
    const s = group.sums;
    s.count++;
    for (const v of acc.vat) {
      let r = s.rates.get(v.rate);
      if (!r) s.rates.set(v.rate, (r = { base: new DecimalSum(), tax: new DecimalSum() }));
      r.base.add(v.base);
      r.tax.add(v.tax);
    }
    for (const w of acc.withholding) {
      let sum = s.withholding.get(w.code);
      if (!sum) s.withholding.set(w.code, (sum = new DecimalSum()));
      sum.add(w.amount);
    }
    for (const t of acc.other_taxes) {
      let o = s.other.get(t.code);
      if (!o) s.other.set(t.code, (o = { name: t.name, amount: new DecimalSum() }));
      o.amount.add(t.amount);
    }
  }
  return [...groups.values()]
    .sort((a, b) => (directionOrder[a.direction] - directionOrder[b.direction]) || currencyOrder(a.currency, b.currency))
    .map(({ direction, currency, sums }) => ({
      direction,
      currency,
      count: sums.count,
      rates: [...sums.rates.entries()].sort(([a], [b]) => compareRates(a, b))
        .map(([rate, r]) => ({ rate, base: r.base.toString(), tax: r.tax.toString() })),
      withholding: [...sums.withholding.entries()].sort(([a], [b]) => a.localeCompare(b))
        .map(([code, amount]) => ({ code, amount: amount.toString() })),
      otherTaxes: [...sums.other.entries()].sort(([a], [b]) => a.localeCompare(b))
        .map(([code, o]) => ({ code, name: o.name, amount: o.amount.toString() })),
    }));
}

export interface GroupTotal {
  direction: Direction;
  kind: string;
  currency: string;
  count: number;
  taxTotal: string;
  payable: string;
}

// Totals by direction, then kind, then currency: a receipt is never summed with invoices, nor a
// purchase with a sale.
export function groupedTotals(rows: readonly AccountedRow[]): GroupTotal[] {
  const sums = new Map<string, { direction: Direction; kind: string; currency: string; count: number; tax: DecimalSum; payable: DecimalSum }>();
  for (const row of rows) {
    if (row.status !== "parsed" || !row.kindGroup || row.payable === null || !readDecimal(row.payable)) continue;
    const key = `${row.direction}\u0000${row.kindGroup}\u0000${row.currency}`;
    let s = sums.get(key);
    if (!s) {
      s = { direction: row.direction, kind: row.kindGroup, currency: row.currency, count: 0, tax: new DecimalSum(), payable: new DecimalSum() };
      sums.set(key, s);
    }
    s.count++;
    s.payable.add(row.payable);
    s.tax.add(row.taxTotal);
  }
  return [...sums.values()]
    .sort((a, b) => (directionOrder[a.direction] - directionOrder[b.direction]) || a.kind.localeCompare(b.kind, "tr") || currencyOrder(a.currency, b.currency))
    .map((s) => ({ direction: s.direction, kind: s.kind, currency: s.currency, count: s.count, taxTotal: s.tax.empty ? "0" : s.tax.toString(), payable: s.payable.toString() }));
}

export function checksText(checks: HostListRow["checks"]): string {
  if (!checks) return "";
  return `${checks.errors} hata, ${checks.warnings} uyarı${checks.notes ? `, ${checks.notes} not` : ""}`;
}
