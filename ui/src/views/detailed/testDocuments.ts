// Small e-document models for the detailed view's tests.
import type {
  DespatchAdviceDocument,
  InvoiceDocument,
  InvoiceLine,
  MoneyAmount,
  Party,
} from "../../types/model";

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
