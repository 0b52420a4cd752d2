// The document list's rows and columns: one row per open tab, sorting (amounts as numbers, dates
// as dates), the filter (Turkish case folding, any column) and exact totals per currency.
import { documentKind, formatAmount, formatDate, invoiceTypeLabel, profileLabel, readDecimal } from "../../shared/format";
import { shortText, sortKey } from "../checks";
import {
  checksText, compareRates, DecimalSum, duplicateText, NO_DUPLICATE, type Direction, type DuplicateMark, type HostListRow,
} from "./accounting";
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
  uuid: string;
  // Totals never sum two of these together: "Fatura", "İade Faturası", "Serbest Meslek Makbuzu",
  // "Müstahsil Makbuzu"; "" for kinds without an amount.
  kindGroup: string;
  // The host's figures (null until they came), the direction and the duplicate marks: set by
  // the list over all its rows (accountedRows).
  acc: HostListRow | null;
  direction: Direction;
  duplicate: DuplicateMark;
}

export type SortKind = "text" | "number" | "date";

export interface Column {
  key: string;
  label: string;
  width: number;
  sort: SortKind;
  align?: "end";
  mono?: boolean;
  // The text shown, also what the filter matches.
  text(row: DocumentRow): string;
  // The decimal text behind a number column: what it sorts and sums by.
  amount?(row: DocumentRow): string | null;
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
  { key: "taxTotal", label: "Vergi Toplamı", width: 120, sort: "number", align: "end", mono: true, text: (r) => amountText(r.taxTotal), amount: (r) => r.taxTotal },
  { key: "payable", label: "Ödenecek Tutar", width: 130, sort: "number", align: "end", mono: true, text: (r) => amountText(r.payable), amount: (r) => r.payable },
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
    uuid: "", kindGroup: "", acc: null, direction: "", duplicate: NO_DUPLICATE,
  };
  if (doc) {
    row.number = doc.id;
    row.uuid = doc.uuid ?? "";
    row.issueDate = doc.issue_date;
    const profile = doc.profile_id ? profileLabel(doc.profile_id) ?? doc.profile_id : "";
    if (doc.document_type === "Invoice" || doc.document_type === "CreditNote") {
      // Invoices (e-SMM among them) and e-MM receipts: their type label, parties and amounts.
      const typeCode = doc.document_type === "Invoice" ? doc.invoice_type_code : doc.credit_note_type_code;
      row.kind = [invoiceTypeLabel(typeCode), profile].filter(Boolean).join(" · ");
      row.kindGroup = kindGroupOf(doc.document_type, typeCode);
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

// The groups totals keep apart.
function kindGroupOf(type: "Invoice" | "CreditNote", typeCode: string | null | undefined): string {
  if (type === "CreditNote") return typeCode === "MUSTAHSILMAKBUZ" ? "Müstahsil Makbuzu" : "Alacak Belgesi";
  if (typeCode === "SERBESTMESLEKMAKBUZU") return "Serbest Meslek Makbuzu";
  return typeCode && /IADE$/.test(typeCode) ? "İade Faturası" : "Fatura";
}

// The filter's text of a row: every column, folded; made once per row.
const folded = new WeakMap<DocumentRow, string>();
function foldedText(row: DocumentRow, columns: readonly Column[]): string {
  let text = folded.get(row);
  if (text === undefined) {
    text = foldCase(columns.map((c) => c.text(row)).join("\n"));
    folded.set(row, text);
  }
  return text;
}

export function filterRows(rows: DocumentRow[], query: string, columns: readonly Column[] = COLUMNS): DocumentRow[] {
  const q = foldCase(query.trim());
  if (q === "") return rows;
  return rows.filter((r) => foldedText(r, columns).includes(q));
}

const figureOf = <T extends { [k: string]: string }>(list: readonly T[] | undefined, key: keyof T, value: string) =>
  list?.find((f) => f[key] === value);
const plain = (value: string | null | undefined) => value ?? "";

// The list's columns for these rows: the base columns, then the accountant's (VAT base and VAT
// for each rate present, withholding for each code, each other tax), in the order of the export;
// a column no row fills is left out.
export function listColumns(rows: readonly DocumentRow[]): Column[] {
  const rates = new Set<string>();
  const withholding = new Set<string>();
  const others = new Map<string, string>();
  for (const r of rows) {
    for (const v of r.acc?.vat ?? []) rates.add(v.rate);
    for (const w of r.acc?.withholding ?? []) withholding.add(w.code);
    for (const t of r.acc?.other_taxes ?? []) others.set(t.code, t.name);
  }
  const money = (key: string, label: string, width: number, value: (r: DocumentRow) => string | null | undefined): Column => ({
    key, label, width, sort: "number", align: "end", mono: true, text: (r) => amountText(value(r) ?? null), amount: (r) => value(r) ?? null,
  });
  const text = (key: string, label: string, width: number, value: (r: DocumentRow) => string, mono = false): Column => ({
    key, label, width, sort: "text", mono, text: value,
  });
  const base = new Map(COLUMNS.map((c) => [c.key, c]));
  const columns: Column[] = [
    base.get("number")!,
    base.get("kind")!,
    text("direction", "Yön", 70, (r) => r.direction),
    base.get("issueDate")!,
    { key: "dueDate", label: "Vade", width: 104, sort: "date", mono: true, text: (r) => (r.acc?.due_date ? formatDate(r.acc.due_date) : ""), amount: (r) => r.acc?.due_date ?? null },
    base.get("seller")!,
    base.get("sellerId")!,
    text("sellerTaxOffice", "Satıcı Vergi Dairesi", 150, (r) => plain(r.acc?.seller_tax_office)),
    base.get("buyer")!,
    base.get("buyerId")!,
    text("buyerTaxOffice", "Alıcı Vergi Dairesi", 150, (r) => plain(r.acc?.buyer_tax_office)),
    text("uuid", "ETTN", 290, (r) => r.uuid, true),
    base.get("currency")!,
    { ...money("exchangeRate", "Kur", 90, (r) => r.acc?.exchange_rate), text: (r) => plain(r.acc?.exchange_rate) },
    money("lineTotal", "Mal/Hizmet Toplamı", 140, (r) => r.acc?.line_total),
    money("allowance", "İskonto", 110, (r) => r.acc?.allowance_total),
    money("charge", "Artırım", 110, (r) => r.acc?.charge_total),
  ];
  for (const rate of [...rates].sort(compareRates)) {
    columns.push(money(`vatBase:${rate}`, `KDV %${rate} Matrah`, 130, (r) => figureOf(r.acc?.vat, "rate", rate)?.base));
    columns.push(money(`vat:${rate}`, `KDV %${rate}`, 110, (r) => figureOf(r.acc?.vat, "rate", rate)?.tax));
  }
  columns.push(text("exemption", "İstisna Kodu", 100, (r) => (r.acc?.exemption_codes ?? []).join(", "), true));
  for (const code of [...withholding].sort()) {
    columns.push({ ...text(`withholdingPercent:${code}`, `Tevkifat ${code} Oranı %`, 140, (r) => plain(figureOf(r.acc?.withholding, "code", code)?.percent), true), align: "end" });
    columns.push(money(`withholding:${code}`, `Tevkifat ${code} Tutarı`, 140, (r) => figureOf(r.acc?.withholding, "code", code)?.amount));
  }
  for (const [code, name] of [...others.entries()].sort(([a], [b]) => a.localeCompare(b))) {
    columns.push(money(`tax:${code}`, `${name || "Vergi"} (${code})`, 150, (r) => figureOf(r.acc?.other_taxes, "code", code)?.amount));
  }
  columns.push(
    base.get("taxTotal")!,
    money("taxInclusive", "Vergiler Dahil Tutar", 140, (r) => r.acc?.tax_inclusive),
    base.get("payable")!,
    text("reference", "İlgili Fatura", 160, (r) => plain(r.acc?.reference), true),
    text("iban", "IBAN", 250, (r) => plain(r.acc?.iban), true),
    base.get("signature")!,
    { ...base.get("checks")!, text: (r) => r.checks || checksText(r.acc?.checks ?? null) },
    text("duplicate", "Mükerrer", 230, (r) => duplicateText(r.duplicate)),
    base.get("fileName")!,
    base.get("status")!,
  );
  // Always shown: the number, the file and its state; the rest only when some row fills it.
  const always = new Set(["number", "fileName", "status"]);
  return columns.filter((c) => always.has(c.key) || rows.some((r) => c.text(r) !== ""));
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
  key: string;
  descending: boolean;
}

function sortValue(column: Column, row: DocumentRow): number | string | null {
  switch (column.sort) {
    case "number":
      if (column.key === "checks") return row.checks === "" ? null : row.checksRank;
      return amountKey(column.amount ? column.amount(row) : null);
    case "date":
      return dateKey(column.amount ? column.amount(row) ?? "" : row.issueDate);
    default: {
      const t = column.text(row);
      return t === "" ? null : t;
    }
  }
}

// Sorted by one column; rows without a value come last either way, ties keep the tab order.
export function sortRows(rows: DocumentRow[], sort: Sort | null, columns: readonly Column[] = COLUMNS): DocumentRow[] {
  if (!sort) return rows;
  const column = columns.find((c) => c.key === sort.key);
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
