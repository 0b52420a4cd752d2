// The document list's rows: columns from the entries, sorting by amount and date as values,
// the Turkish filter, exact totals per currency, and error and loading rows.
import { describe, expect, it } from "vitest";
import type { FileEntry, SignatureCheck } from "../../shared/store/types";
import type { SignatureVerdict } from "../../shared/types/model";
import {
  makeApplicationResponse,
  makeCreditNote,
  makeDespatch,
  makeInvoice,
  makeParty,
  makeReceiptAdvice,
  makeSmm,
  money,
} from "../detailed/testDocuments";
import { COLUMNS, filterRows, rowOf, sortRows, statusText, totalsByCurrency, type DocumentRow } from "./rows";

const entry = (id: string, document: FileEntry["document"], extra: Partial<FileEntry> = {}): FileEntry => ({
  id, filePath: `/arsiv/${id}.xml`, fileName: `${id}.xml`, status: document ? "parsed" : "loading",
  document, xsltData: null, error: null, signature: { phase: "pending" }, ...extra,
});

function invoice(id: string, payable: string, currency: string, date: string, tax = "0", seller = "Satıcı A.Ş.") {
  return makeInvoice({
    id, issue_date: date, document_currency_code: currency,
    supplier: makeParty(seller, { identifications: [{ scheme_id: "MERSISNO", value: "0" }, { scheme_id: "TCKN", value: "11111111111" }] }),
    monetary_total: {
      line_extension_amount: money("0", currency), tax_exclusive_amount: money("0", currency),
      tax_inclusive_amount: money(payable, currency), allowance_total_amount: null, payable_amount: money(payable, currency),
    },
    tax_total: { tax_amount: money(tax, currency), tax_subtotals: [] },
  });
}

const rowsOf = (entries: FileEntry[]) => entries.map((e, i) => rowOf(e, i));
const numbers = (rows: DocumentRow[]) => rows.map((r) => r.number || r.fileName);

describe("document list rows", () => {
  const a = entry("a", invoice("A", "1000.00", "TRY", "2024-03-09", "166.67"));
  const b = entry("b", invoice("B", "99.90", "TRY", "2024-12-01", "16.65"));
  const c = entry("c", invoice("C", "250.5", "EUR", "2023-01-31", "41.75"));
  const d = entry("d", invoice("D", "-20", "TRY", "2024-03-10", "-3.33"));
  const broken = entry("bozuk", null, { status: "error", error: "Invalid XML: unclosed tag" });
  const rows = rowsOf([a, b, c, d, broken]);

  it("fills the columns from the document and shows them formatted", () => {
    const row = rows[0];
    const cells = Object.fromEntries(COLUMNS.map((col) => [col.key, col.text(row)]));
    expect(cells).toMatchObject({
      number: "A", kind: "Satis Faturasi · Ticari Fatura", issueDate: "09.03.2024", seller: "Satıcı A.Ş.",
      sellerId: "11111111111", buyerId: "9876543210", taxTotal: "166,67", payable: "1.000,00", currency: "TRY",
      fileName: "a.xml", status: "Hazır",
    });
    const despatch = rowOf(entry("i", makeDespatch()), 0);
    expect(despatch.kind.startsWith("İrsaliye")).toBe(true);
    expect(despatch.payable).toBeNull();
  });

  it.each([
    ["payable, ascending: as numbers, not text", { key: "payable", descending: false }, ["D", "B", "C", "A", "bozuk.xml"]],
    ["payable, descending: empty rows still last", { key: "payable", descending: true }, ["A", "C", "B", "D", "bozuk.xml"]],
    ["date, ascending: as dates across years", { key: "issueDate", descending: false }, ["C", "A", "D", "B", "bozuk.xml"]],
    ["date, descending", { key: "issueDate", descending: true }, ["B", "D", "A", "C", "bozuk.xml"]],
    ["tax total, ascending", { key: "taxTotal", descending: false }, ["D", "B", "C", "A", "bozuk.xml"]],
  ] as const)("sorts by %s", (_name, sort, expected) => {
    expect(numbers(sortRows(rows, sort))).toEqual(expected);
  });

  it("keeps the tab order for equal values and without a sort", () => {
    const same = rowsOf([entry("x", invoice("X", "5", "TRY", "2024-01-01")), entry("y", invoice("Y", "5.00", "TRY", "2024-01-01"))]);
    expect(numbers(sortRows(same, { key: "payable", descending: true }))).toEqual(["X", "Y"]);
    expect(sortRows(rows, null)).toBe(rows);
  });

  it.each([
    // The search's folding: I and i are one letter, İ and ı are each only themselves.
    ["İ matches only İ", "İstanbul", ["İSTANBUL TİCARET"]],
    ["i matches i and I, not İ", "istanbul", ["istanbul gıda"]],
    ["ı matches only ı", "ırmak", ["ırmak yapı"]],
    ["I matches I and i, not ı", "IRMAK", ["IRMAK LTD", "irmak"]],
    ["any column: the error message", "unclosed", ["—"]],
    ["any column: a formatted amount", "1.000,00", ["İSTANBUL TİCARET"]],
    ["any column: the tax number", "1111111", ["İSTANBUL TİCARET", "istanbul gıda", "IRMAK LTD", "ırmak yapı", "irmak"]],
  ])("filter: %s", (_name, query, sellers) => {
    const filterable = rowsOf([
      entry("1", invoice("1", "1000", "TRY", "2024-01-01", "0", "İSTANBUL TİCARET")),
      entry("2", invoice("2", "5", "TRY", "2024-01-01", "0", "istanbul gıda")),
      entry("3", invoice("3", "5", "TRY", "2024-01-01", "0", "IRMAK LTD")),
      entry("4", invoice("4", "5", "TRY", "2024-01-01", "0", "ırmak yapı")),
      entry("5", invoice("5", "5", "TRY", "2024-01-01", "0", "irmak")),
      broken,
    ]);
    expect(filterRows(filterable, query).map((r) => r.seller || "—")).toEqual(sellers);
  });

  it("totals each currency separately and exactly, skipping rows without a document", () => {
    const many = [a, b, c, d, broken, entry("e", invoice("E", "0.1", "EUR", "2024-01-01", "0.02")),
      entry("f", invoice("F", "0.2", "EUR", "2024-01-01", "0.01"))];
    expect(totalsByCurrency(rowsOf(many))).toEqual([
      { currency: "TRY", count: 3, payable: "1079.90", taxTotal: "179.99" },
      { currency: "EUR", count: 3, payable: "250.8", taxTotal: "41.78" },
    ]);
    // only the filtered rows count
    expect(totalsByCurrency(filterRows(rowsOf(many), "EUR"))).toEqual([
      { currency: "EUR", count: 3, payable: "250.8", taxTotal: "41.78" },
    ]);
  });

  it("shows a broken file as a row with its error, and a loading one as loading", () => {
    const [err, loading] = rowsOf([broken, entry("l", null)]);
    expect(statusText(err)).toBe("Hata: Invalid XML: unclosed tag");
    expect(err.fileName).toBe("bozuk.xml");
    expect(statusText(loading)).toBe("Yükleniyor…");
  });
});

describe("the signature column", () => {
  const done = (status: SignatureVerdict["status"]): SignatureCheck => ({
    phase: "done",
    verdict: { status, reason: null, references: [], signer: null, signing_time: null, certificate_digest_ok: null,
      certificate_valid_at_signing: null, chain: "not_checked", chain_detail: null },
  });
  const signed = (id: string, signature: SignatureCheck, extra: Partial<FileEntry> = {}) =>
    entry(id, invoice(id, "1", "TRY", "2024-01-01"), { signature, ...extra });
  const cases: [string, FileEntry, string][] = [
    ["valid", signed("v", done("valid")), "Geçerli"],
    ["invalid", signed("x", done("invalid")), "Geçersiz"],
    ["unsigned", signed("u", done("unsigned")), "İmzasız"],
    ["unverifiable", signed("w", done("unverifiable")), "Doğrulanamadı"],
    ["a check the host could not run", signed("f", { phase: "failed", error: "[IO_ERROR] gone" }), "Doğrulanamadı"],
    ["a check still running", signed("p", { phase: "pending" }), "Denetleniyor…"],
    ["a file still loading", entry("l", null), "Denetleniyor…"],
    ["a file that failed", entry("e", null, { status: "error", error: "Invalid XML" }), ""],
  ];

  it.each(cases)("%s reads as the export's word", (_name, e, text) => {
    const column = COLUMNS.find((c) => c.key === "signature")!;
    expect(column.label).toBe("İmza");
    expect(column.text(rowOf(e, 0))).toBe(text);
  });

  it("sorts by the verdict's word, empty rows last, and the filter finds a verdict", () => {
    const rows = rowsOf(cases.map(([, e]) => e));
    expect(sortRows(rows, { key: "signature", descending: false }).map((r) => r.signature)).toEqual(
      ["Denetleniyor…", "Denetleniyor…", "Doğrulanamadı", "Doğrulanamadı", "Geçerli", "Geçersiz", "İmzasız", ""]);
    expect(filterRows(rows, "GEÇERSIZ").map((r) => r.id)).toEqual(["x"]);
    expect(filterRows(rows, "doğrulanamadı").map((r) => r.id)).toEqual(["w", "f"]);
  });
});

describe("rows of every kind", () => {
  it.each<[string, FileEntry["document"], string, string, string | null]>([
    ["e-SMM", makeSmm(), "Serbest Meslek Makbuzu · e-Arşiv Belge", "Bursa Tekstil A.Ş.", "1000.00"],
    ["e-MM", makeCreditNote(), "Müstahsil Makbuzu · e-Arşiv Belge", "Çiftçi Ali Yılmaz", "97.00"],
    ["receipt advice", makeReceiptAdvice(), "İrsaliye Yanıtı · TEMELIRSALIYE", "Sevk Eden Lojistik", null],
    ["application response", makeApplicationResponse("RED"), "Uygulama Yanıtı · RED", "BBB Anonim Şirketi", null],
  ])("a %s has its kind, its seller and an amount where it has one", (_, document, kind, seller, payable) => {
    const row = rowOf(entry("k", document), 0);
    expect(row.kind).toBe(kind);
    expect(row.seller).toBe(seller);
    expect(row.payable).toBe(payable);
    expect(row.number).toBe(document!.id);
  });
});
