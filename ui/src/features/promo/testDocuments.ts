// Small e-documents for the promotion tests: an invoice and a despatch advice with every
// field filled plainly, to be varied per case.
import type { DespatchAdviceDocument, InvoiceDocument, InvoiceLine, Party } from "../../shared/types/model";

export function party(name: string): Party {
  return { name, identifications: [], address: null, tax_office: null, contact: null, website: null };
}

const money = (value: string) => ({ value, currency: "TRY" });

export function invoiceLine(n: number): InvoiceLine {
  return {
    id: String(n),
    quantity: "1",
    unit_code: "C62",
    line_amount: money("100.00"),
    item_name: `Kalem ${n}`,
    sellers_item_id: null,
    buyers_item_id: null,
    item_description: null,
    price: money("100.00"),
    allowance_charges: [],
    tax_total: null,
    withholding_tax_total: null,
  };
}

/** The worked example: 1180.00 payable, 180.00 tax, three lines, no discount. */
export function sampleInvoice(overrides: Partial<InvoiceDocument> = {}): InvoiceDocument {
  return {
    document_type: "Invoice",
    id: "TLV2024000000123",
    uuid: "5c3a9f0e-8a7b-4c61-9d2e-1f0a2b3c4d5e",
    issue_date: "2024-03-15",
    issue_time: "10:30:00",
    invoice_type_code: "SATIS",
    profile_id: "TICARIFATURA",
    document_currency_code: "TRY",
    notes: [],
    line_count: "3",
    copy_indicator: "false",
    ubl_version_id: "2.1",
    customization_id: "TR1.2",
    order_reference: null,
    despatch_reference: null,
    supplier: party("Anadolu Gıda A.Ş."),
    customer: party("Boğaziçi Market Ltd."),
    lines: [1, 2, 3].map(invoiceLine),
    tax_total: {
      tax_amount: money("180.00"),
      tax_subtotals: [
        { tax_amount: money("100.00"), taxable_amount: money("500.00"), percent: "20", tax_name: "KDV", tax_code: "0015" },
        { tax_amount: money("80.00"), taxable_amount: money("500.00"), percent: "16", tax_name: "KDV", tax_code: "0015" },
      ],
    },
    withholding_tax_total: null,
    monetary_total: {
      line_extension_amount: money("1000.00"),
      tax_exclusive_amount: money("1000.00"),
      tax_inclusive_amount: money("1180.00"),
      allowance_total_amount: null,
      payable_amount: money("1180.00"),
    },
    signature: null,
    ...overrides,
  };
}

export function sampleDespatch(overrides: Partial<DespatchAdviceDocument> = {}): DespatchAdviceDocument {
  return {
    document_type: "DespatchAdvice",
    id: "IRS2024000000045",
    uuid: "0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0",
    issue_date: "2024-03-16",
    issue_time: null,
    type_code: "SEVK",
    profile_id: "TEMELIRSALIYE",
    notes: [],
    despatch_supplier: party("Ege Lojistik A.Ş."),
    delivery_customer: party("Marmara Yapı Ltd."),
    lines: [],
    signature: null,
    ...overrides,
  };
}
