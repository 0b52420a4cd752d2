// Small e-document models for the detailed view's tests.
import type {
  ApplicationResponseDocument,
  CreditNoteDocument,
  DespatchAdviceDocument,
  ReceiptAdviceDocument,
  InvoiceDocument,
  InvoiceLine,
  MoneyAmount,
  Party,
} from "../../shared/types/model";

export const money = (value: string, currency = "TRY"): MoneyAmount => ({ value, currency });

export function makeParty(name: string, overrides: Partial<Party> = {}): Party {
  return {
    name,
    identifications: [{ scheme_id: "VKN", value: "1234567890" }],
    address: {
      street_name: "Atatürk Cad.",
      building_name: null,
      building_number: "12",
      city_subdivision: "Çankaya",
      city_name: "Ankara",
      postal_zone: "06000",
      country: "Türkiye",
    },
    tax_office: "Çankaya",
    contact: { telephone: "0312 000 00 00", telefax: null, email: "info@ornek.test" },
    website: null,
    ...overrides,
  };
}

export function makeLine(n: number, overrides: Partial<InvoiceLine> = {}): InvoiceLine {
  return {
    id: String(n + 1),
    quantity: "2",
    unit_code: "C62",
    line_amount: money("200.00"),
    item_name: `Ürün ${n + 1}`,
    sellers_item_id: null,
    buyers_item_id: null,
    item_description: null,
    price: money("100"),
    allowance_charges: [],
    tax_total: {
      tax_amount: money("40.00"),
      tax_subtotals: [{ tax_amount: money("40.00"), taxable_amount: money("200.00"), percent: "20", tax_name: "KDV", tax_code: "0015" }],
    },
    withholding_tax_total: null,
    ...overrides,
  };
}

export function makeInvoice(overrides: Partial<InvoiceDocument> = {}): InvoiceDocument {
  return {
    document_type: "Invoice",
    id: "ABC2024000000001",
    uuid: "3f2a9c1e-0000-4000-8000-000000000001",
    issue_date: "2024-01-15",
    issue_time: "10:30:00",
    invoice_type_code: "SATIS",
    profile_id: "TICARIFATURA",
    document_currency_code: "TRY",
    notes: [],
    line_count: null,
    copy_indicator: null,
    ubl_version_id: "2.1",
    customization_id: "TR1.2",
    order_reference: null,
    despatch_reference: null,
    supplier: makeParty("Bursa Tekstil A.Ş."),
    customer: makeParty("Ankara Gıda Ltd.", { identifications: [{ scheme_id: "VKN", value: "9876543210" }] }),
    lines: [makeLine(0)],
    tax_total: {
      tax_amount: money("40.00"),
      tax_subtotals: [{ tax_amount: money("40.00"), taxable_amount: money("200.00"), percent: "20", tax_name: "KDV", tax_code: "0015" }],
    },
    withholding_tax_total: null,
    monetary_total: {
      line_extension_amount: money("200.00"),
      tax_exclusive_amount: money("200.00"),
      tax_inclusive_amount: money("240.00"),
      allowance_total_amount: money("0.00"),
      payable_amount: money("240.00"),
    },
    signature: null,
    ...overrides,
  };
}

export function makeDespatch(overrides: Partial<DespatchAdviceDocument> = {}): DespatchAdviceDocument {
  return {
    document_type: "DespatchAdvice",
    id: "IRS2024000000007",
    uuid: "3f2a9c1e-0000-4000-8000-000000000007",
    issue_date: "2024-02-01",
    issue_time: null,
    type_code: "SEVK",
    profile_id: "TEMELIRSALIYE",
    notes: [],
    despatch_supplier: makeParty("Sevk Eden Lojistik"),
    delivery_customer: makeParty("Teslim Alan Market"),
    lines: [{ id: "1", quantity: "5", unit_code: "C62", item_name: "Koli" }],
    signature: null,
    ...overrides,
  };
}

export const manyLines = (count: number, edit?: (n: number) => Partial<InvoiceLine>) =>
  Array.from({ length: count }, (_, n) => makeLine(n, edit?.(n)));

/** An e-Müstahsil receipt: 100.00 gross, 2% stopaj and 1% Bağkur withheld, 97.00 net. */
export function makeCreditNote(overrides: Partial<CreditNoteDocument> = {}): CreditNoteDocument {
  const { invoice_type_code: _type, document_type: _kind, ...invoice } = makeInvoice({
    profile_id: "EARSIVBELGE",
    supplier: makeParty("Çiftçi Ali Yılmaz", { identifications: [{ scheme_id: "TCKN", value: "11111111111" }] }),
    customer: makeParty("Toptancı Hal Ltd."),
    lines: [makeLine(0, { item_name: "Buğday", quantity: "50", unit_code: "KGM", line_amount: money("100.00"), tax_total: null })],
    tax_total: {
      tax_amount: money("3.00"),
      tax_subtotals: [
        { tax_amount: money("2.00"), taxable_amount: money("100.00"), percent: "2", tax_name: "GV. STOPAJI", tax_code: null },
        { tax_amount: money("1.00"), taxable_amount: money("100.00"), percent: "1", tax_name: "Bağkur(SGK_PRIM)", tax_code: null },
      ],
    },
    monetary_total: {
      line_extension_amount: money("100.00"),
      tax_exclusive_amount: money("100.00"),
      tax_inclusive_amount: money("97.00"),
      allowance_total_amount: null,
      payable_amount: money("97.00"),
    },
  });
  return { ...invoice, id: "MUH2022000000001", document_type: "CreditNote", credit_note_type_code: "MUSTAHSILMAKBUZ", ...overrides };
}

/** An e-SMM: a 1,000.00 fee, 20% VAT, 20% stopaj withheld, 1,000.00 net. */
export function makeSmm(overrides: Partial<InvoiceDocument> = {}): InvoiceDocument {
  return makeInvoice({
    id: "SMM2024000000001",
    profile_id: "EARSIVBELGE",
    invoice_type_code: "SERBESTMESLEKMAKBUZU",
    lines: [makeLine(0, { item_name: "Danışmanlık", line_amount: money("1000.00") })],
    tax_total: {
      tax_amount: money("200.00"),
      tax_subtotals: [{ tax_amount: money("200.00"), taxable_amount: money("1000.00"), percent: "20", tax_name: "KDV", tax_code: "0015" }],
    },
    withholding_tax_total: {
      tax_amount: money("200.00"),
      tax_subtotals: [{ tax_amount: money("200.00"), taxable_amount: money("1000.00"), percent: "20", tax_name: "GV. STOPAJI", tax_code: "0003" }],
    },
    monetary_total: {
      line_extension_amount: money("1000.00"),
      tax_exclusive_amount: money("1000.00"),
      tax_inclusive_amount: money("1200.00"),
      allowance_total_amount: null,
      payable_amount: money("1000.00"),
    },
    ...overrides,
  });
}

export function makeReceiptAdvice(overrides: Partial<ReceiptAdviceDocument> = {}): ReceiptAdviceDocument {
  const q = (value: string, unit_code = "C62") => ({ value, unit_code });
  return {
    document_type: "ReceiptAdvice",
    id: "UG22020000000021",
    uuid: "0d019ab4-ad89-497c-948e-278bc0c20285",
    issue_date: "2020-05-22",
    issue_time: "12:35:29",
    type_code: "SEVK",
    profile_id: "TEMELIRSALIYE",
    notes: [],
    order_reference: "SIPNO2020",
    despatch_reference: { id: "IRS2020000000008", uuid: null, issue_date: "2020-05-21", document_type_code: null, document_type: null },
    despatch_supplier: makeParty("Sevk Eden Lojistik"),
    delivery_customer: makeParty("Teslim Alan Market"),
    lines: [
      { id: "1", received_quantity: q("20"), short_quantity: q("2"), rejected_quantity: null, oversupply_quantity: null,
        reject_reason: null, item_name: "Defter", sellers_item_id: "DF1" },
      { id: "2", received_quantity: q("7.5", "KGM"), short_quantity: null, rejected_quantity: q("2.5", "KGM"),
        oversupply_quantity: null, reject_reason: "Ambalaj yırtık", item_name: "Un", sellers_item_id: null },
      { id: "3", received_quantity: q("12"), short_quantity: null, rejected_quantity: q("0"), oversupply_quantity: q("8"),
        reject_reason: null, item_name: "Earşiv Ürünü", sellers_item_id: "EA1" },
    ],
    signature: null,
    ...overrides,
  };
}

export function makeApplicationResponse(
  code = "RED",
  overrides: Partial<ApplicationResponseDocument> = {},
): ApplicationResponseDocument {
  return {
    document_type: "ApplicationResponse",
    id: "GIB2009000000002",
    uuid: "c9ad1370-3581-11de-b418-0800200c9a66",
    issue_date: "2009-01-06",
    issue_time: "14:42:00",
    profile_id: "TICARIFATURA",
    notes: ["Fiyat anlaşmaya uygun değil."],
    sender: makeParty("BBB Anonim Şirketi"),
    receiver: makeParty("AAA Anonim Şirketi"),
    document_responses: [
      {
        response_code: code,
        description: "FATURARED",
        document_reference: {
          id: "GIB2009000000011",
          uuid: "a1b2c3d4-0000-4000-8000-000000000011",
          issue_date: "2009-01-05",
          document_type_code: "FATURA",
          document_type: null,
        },
      },
    ],
    signature: null,
    ...overrides,
  };
}
