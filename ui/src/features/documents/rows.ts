// The document list's rows and columns: one row per open tab, sorting (amounts as numbers, dates
// as dates), the filter (Turkish case folding, any column) and exact totals per currency.
import { documentKind, formatAmount, formatDate, invoiceTypeLabel, profileLabel, readDecimal } from "../../shared/format";
import { shortText, sortKey } from "../checks";
import { foldCase } from "../search";
import type { FileEntry, FileStatus, SignatureCheck } from "../../shared/store/types";
import type { Party } from "../../shared/types/model";

export interface DocumentRow {
  id: string; // the tab's id
  order: number; // the tab's place
  number: string;
  kind: string;
  issueDate: string; // as written (ISO)
  seller: string;
  sellerId: string;
  buyer: string;
  buyerId: string;
  taxTotal: string | null;
  taxCurrency: string;
  payable: string | null;
  currency: string;
  signature: SignatureText;
  checks: string; // "2 hata", "1 uyarı", "Temiz"; "" before the checks are known
  checksRank: number; // errors, then warnings, then clean
  fileName: string;
  filePath: string;
  status: FileStatus;
  error: string | null;
}

export type SortKind = "text" | "number" | "date";

export interface Column {
  key: ColumnKey;
  label: string;
  width: number;
  sort: SortKind;
  align?: "end";
  mono?: boolean;
  // The text shown, also what the filter matches.
  text(row: DocumentRow): string;
}

export type ColumnKey =
  | "number" | "kind" | "issueDate" | "seller" | "sellerId" | "buyer" | "buyerId"
  | "taxTotal" | "payable" | "currency" | "signature" | "checks" | "fileName" | "status";

// The signature verdict in the words of the exported rows (Geçerli, Geçersiz, İmzasız, Doğrulanamadı);
// "Denetleniyor…" while the check runs, nothing for a file that was not read.
export type SignatureText = "" | "Denetleniyor…" | "Geçerli" | "Geçersiz" | "İmzasız" | "Doğrulanamadı";

export function signatureText(status: FileStatus, check: SignatureCheck): SignatureText {
  if (status === "error") return "";
  if (status === "loading" || check.phase === "pending") return "Denetleniyor…";
  if (check.phase === "failed") return "Doğrulanamadı";
  switch (check.verdict.status) {
    case "valid": return "Geçerli";
    case "invalid": return "Geçersiz";
    case "unverifiable": return "Doğrulanamadı";
    default: return "İmzasız";
  }
}

export const STATUS_TEXT: Record<FileStatus, string> = { loading: "Yükleniyor…", parsed: "Hazır", error: "Hata" };

export function statusText(row: DocumentRow): string {
  return row.status === "error" && row.error ? `Hata: ${row.error}` : STATUS_TEXT[row.status];
}

const amountText = (value: string | null) => (value == null ? "" : formatAmount(value));

export const COLUMNS: Column[] = [
  { key: "number", label: "Belge No", width: 160, sort: "text", mono: true, text: (r) => r.number },
  { key: "kind", label: "Tür / Senaryo", width: 190, sort: "text", text: (r) => r.kind },
  { key: "issueDate", label: "Tarih", width: 104, sort: "date", mono: true, text: (r) => (r.issueDate ? formatDate(r.issueDate) : "") },
  { key: "seller", label: "Satıcı", width: 210, sort: "text", text: (r) => r.seller },
  { key: "sellerId", label: "Satıcı VKN/TCKN", width: 132, sort: "text", mono: true, text: (r) => r.sellerId },
  { key: "buyer", label: "Alıcı", width: 210, sort: "text", text: (r) => r.buyer },
  { key: "buyerId", label: "Alıcı VKN/TCKN", width: 132, sort: "text", mono: true, text: (r) => r.buyerId },
  { key: "taxTotal", label: "KDV Toplamı", width: 120, sort: "number", align: "end", mono: true, text: (r) => amountText(r.taxTotal) },
  { key: "payable", label: "Ödenecek Tutar", width: 130, sort: "number", align: "end", mono: true, text: (r) => amountText(r.payable) },
  { key: "currency", label: "Para Birimi", width: 82, sort: "text", mono: true, text: (r) => r.currency },
  { key: "signature", label: "İmza", width: 116, sort: "text", text: (r) => r.signature },
  { key: "checks", label: "Denetim", width: 96, sort: "number", text: (r) => r.checks },
  { key: "fileName", label: "Dosya", width: 200, sort: "text", mono: true, text: (r) => r.fileName },
  { key: "status", label: "Durum", width: 220, sort: "text", text: statusText },
];

// The party's tax number: VKN or TCKN, whichever it carries first.
function taxId(party: Party | null | undefined): string {
  const id = party?.identifications?.find((i) => i.scheme_id === "VKN" || i.scheme_id === "TCKN");
  return id?.value ?? "";
}

// Rows are made once per file entry; entries never change in place.
const cache = new WeakMap<FileEntry, DocumentRow>();

export function rowOf(entry: FileEntry, order: number): DocumentRow {
  const cached = cache.get(entry);
  if (cached && cached.order === order) return cached;
  const doc = entry.document;
  const row: DocumentRow = {
    id: entry.id, order, number: "", kind: "", issueDate: "", seller: "", sellerId: "", buyer: "", buyerId: "",
    taxTotal: null, taxCurrency: "", payable: null, currency: "", signature: signatureText(entry.status, entry.signature),
    checks: entry.checks ? shortText(entry.checks) : "", checksRank: sortKey(entry.checks),
    fileName: entry.fileName, filePath: entry.filePath, status: entry.status, error: entry.error,
  };
  if (doc) {
    row.number = doc.id;
    row.issueDate = doc.issue_date;
    const profile = doc.profile_id ? profileLabel(doc.profile_id) ?? doc.profile_id : "";
    if (doc.document_type === "Invoice" || doc.document_type === "CreditNote") {
      // Invoices (e-SMM among them) and e-MM receipts: their type label, parties and amounts.
      const typeCode = doc.document_type === "Invoice" ? doc.invoice_type_code : doc.credit_note_type_code;
      row.kind = [invoiceTypeLabel(typeCode), profile].filter(Boolean).join(" · ");
      row.seller = doc.supplier?.name ?? "";
      row.sellerId = taxId(doc.supplier);
      row.buyer = doc.customer?.name ?? "";
      row.buyerId = taxId(doc.customer);
      const tax = doc.tax_total?.tax_amount;
      row.taxTotal = tax?.value ?? null;
      row.taxCurrency = tax?.currency || doc.document_currency_code || "";
      const payable = doc.monetary_total?.payable_amount;
      row.payable = payable?.value ?? null;
      row.currency = payable?.currency || doc.document_currency_code || "";
    } else if (doc.document_type === "ApplicationResponse") {
      // The verdict stands beside the kind; the one who answers in the seller's column.
      const verdict = doc.document_responses?.[0]?.response_code ?? "";
      row.kind = [documentKind(doc).label, verdict].filter(Boolean).join(" · ");
      row.seller = doc.sender?.name ?? "";
      row.sellerId = taxId(doc.sender);
      row.buyer = doc.receiver?.name ?? "";
      row.buyerId = taxId(doc.receiver);
    } else {
      // Despatch and receipt advices: goods, no amount.
      row.kind = [documentKind(doc).label, profile].filter(Boolean).join(" · ");
      row.seller = doc.despatch_supplier?.name ?? "";
      row.sellerId = taxId(doc.despatch_supplier);
      row.buyer = doc.delivery_customer?.name ?? "";
      row.buyerId = taxId(doc.delivery_customer);
    }
  }
  cache.set(entry, row);
  return row;
}

// The filter's text of a row: every column, folded; made once per row.
const folded = new WeakMap<DocumentRow, string>();
function foldedText(row: DocumentRow): string {
  let text = folded.get(row);
  if (text === undefined) {
    text = foldCase(COLUMNS.map((c) => c.text(row)).join("\n"));
    folded.set(row, text);
  }
  return text;
}

export function filterRows(rows: DocumentRow[], query: string): DocumentRow[] {
  const q = foldCase(query.trim());
  if (q === "") return rows;
  return rows.filter((r) => foldedText(r).includes(q));
}

// A decimal text as a number for ordering; null when it is no number.
export function amountKey(text: string | null): number | null {
  const d = readDecimal(text);
  if (!d) return null;
  const n = Number(`${d.negative ? "-" : ""}${d.integer || "0"}.${d.fraction || "0"}`);
  return Number.isFinite(n) ? n : null;
}

// An ISO date (optionally with a time) as a day number for ordering; null when it is no date.
export function dateKey(text: string): number | null {
  const m = /^\s*(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (!m) return null;
  const t = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Number.isNaN(t) ? null : t;
}

const collator = new Intl.Collator("tr", { sensitivity: "base", numeric: true });

export interface Sort {
  key: ColumnKey;
  descending: boolean;
}

function sortValue(column: Column, row: DocumentRow): number | string | null {
  switch (column.sort) {
    case "number":
      if (column.key === "checks") return row.checks === "" ? null : row.checksRank;
      return amountKey(column.key === "taxTotal" ? row.taxTotal : row.payable);
    case "date":
      return dateKey(row.issueDate);
    default: {
      const t = column.text(row);
      return t === "" ? null : t;
    }
  }
}

// Sorted by one column; rows without a value come last either way, ties keep the tab order.
export function sortRows(rows: DocumentRow[], sort: Sort | null): DocumentRow[] {
  if (!sort) return rows;
  const column = COLUMNS.find((c) => c.key === sort.key);
  if (!column) return rows;
  const keyed = rows.map((row) => ({ row, value: sortValue(column, row) }));
  const sign = sort.descending ? -1 : 1;
  keyed.sort((a, b) => {
    if (a.value === null || b.value === null) {
      if (a.value === b.value) return a.row.order - b.row.order;
      return a.value === null ? 1 : -1;
    }
    const c = typeof a.value === "number" ? a.value - (b.value as number) : collator.compare(a.value, b.value as string);
    return c !== 0 ? sign * c : a.row.order - b.row.order;
  });
  return keyed.map((k) => k.row);
}

// Exact decimal sums, digit for digit: amounts as integers of the smallest unit written.
class DecimalSum {
  private units = 0n;
  private scale = 0;
  add(text: string | null) {
    const d = readDecimal(text);
    if (!d) return;
    let fraction = d.fraction;
    if (fraction.length > this.scale) {
      this.units *= 10n ** BigInt(fraction.length - this.scale);
      this.scale = fraction.length;
    } else fraction = fraction.padEnd(this.scale, "0");
    const units = BigInt((d.integer || "0") + fraction);
    this.units += d.negative ? -units : units;
  }
  toString(): string {
    const negative = this.units < 0n;
    const digits = (negative ? -this.units : this.units).toString().padStart(this.scale + 1, "0");
    const integer = digits.slice(0, digits.length - this.scale);
    const fraction = digits.slice(digits.length - this.scale);
    return `${negative ? "-" : ""}${integer}${fraction ? "." + fraction : ""}`;
  }
}

export interface CurrencyTotal {
  currency: string;
  count: number; // documents with a payable amount in this currency
  payable: string;
  taxTotal: string;
}

// Payable and tax totals per currency (each amount in its own currency), in currency order.
export function totalsByCurrency(rows: DocumentRow[]): CurrencyTotal[] {
  const sums = new Map<string, { count: number; payable: DecimalSum; tax: DecimalSum }>();
  const of = (currency: string) => {
    let s = sums.get(currency);
    if (!s) sums.set(currency, (s = { count: 0, payable: new DecimalSum(), tax: new DecimalSum() }));
    return s;
  };
  for (const row of rows) {
    if (row.status !== "parsed") continue;
    if (row.payable !== null && readDecimal(row.payable)) {
      const s = of(row.currency);
      s.count++;
      s.payable.add(row.payable);
    }
    if (row.taxTotal !== null && readDecimal(row.taxTotal)) of(row.taxCurrency).tax.add(row.taxTotal);
  }
  return [...sums.entries()]
    .sort(([a], [b]) => (a === "TRY" ? -1 : b === "TRY" ? 1 : a.localeCompare(b)))
    .map(([currency, s]) => ({ currency, count: s.count, payable: s.payable.toString(), taxTotal: s.tax.toString() }));
}
