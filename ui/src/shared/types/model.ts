// The e-document model as the host writes it: every leaf is text except `charge_indicator`.

export type DocumentType = "Invoice" | "DespatchAdvice" | "CreditNote" | "ReceiptAdvice" | "ApplicationResponse";

export interface MoneyAmount { value: string; currency: string }

export interface Address {
  street_name: string | null;
  building_name: string | null;
  building_number: string | null;
  city_subdivision: string | null;
  city_name: string | null;
  postal_zone: string | null;
  country: string | null;
}

export interface Contact { telephone: string | null; telefax: string | null; email: string | null }

export interface PartyIdentification { scheme_id: string; value: string }

export interface Party {
  name: string;
  identifications: PartyIdentification[];
  address: Address | null;
  tax_office: string | null;
  contact: Contact | null;
  website: string | null;
}

export interface MonetaryTotal {
  line_extension_amount: MoneyAmount;
  tax_exclusive_amount: MoneyAmount;
  tax_inclusive_amount: MoneyAmount;
  allowance_total_amount: MoneyAmount | null;
  payable_amount: MoneyAmount;
}

export interface TaxSubtotal {
  tax_amount: MoneyAmount;
  taxable_amount: MoneyAmount;
  percent: string | null;
  tax_name: string | null;
  tax_code: string | null;
}

export interface TaxTotal { tax_amount: MoneyAmount; tax_subtotals: TaxSubtotal[] }

export interface AllowanceCharge {
  charge_indicator: boolean;
  reason: string | null;
  multiplier_factor: string | null;
  amount: MoneyAmount;
  base_amount: MoneyAmount | null;
}

export interface InvoiceLine {
  id: string;
  quantity: string;
  unit_code: string;
  line_amount: MoneyAmount;
  item_name: string;
  sellers_item_id: string | null;
  buyers_item_id: string | null;
  item_description: string | null;
  price: MoneyAmount;
  allowance_charges: AllowanceCharge[];
  tax_total: TaxTotal | null;
  withholding_tax_total: TaxTotal | null;
}

export interface DespatchLine { id: string; quantity: string; unit_code: string; item_name: string }

export interface SignatureInfo {
  signer_name: string | null;
  signing_time: string | null;
  certificate_issuer: string | null;
  serial_number: string | null;
  signer_role: string | null;
  algorithm: string | null;
}

/** What every kind carries: its identity, its notes and its signature. */
export interface DocumentHeader {
  id: string;
  uuid: string;
  issue_date: string;
  issue_time: string | null;
  notes: string[];
  signature: SignatureInfo | null;
}

export interface InvoiceDocument extends DocumentHeader {
  document_type: "Invoice";
  invoice_type_code: string;
  profile_id: string;
  document_currency_code: string;
  line_count: string | null;
  copy_indicator: string | null;
  ubl_version_id: string | null;
  customization_id: string | null;
  order_reference: string | null;
  despatch_reference: string | null;
  supplier: Party;
  customer: Party;
  lines: InvoiceLine[];
  tax_total: TaxTotal | null;
  withholding_tax_total: TaxTotal | null;
  monetary_total: MonetaryTotal;
}

/** A despatch advice and its answer: the same codes and parties, lines of their own. */
interface AdviceDocument<Line> extends DocumentHeader {
  type_code: string | null;
  profile_id: string | null;
  despatch_supplier: Party;
  delivery_customer: Party;
  lines: Line[];
}

export interface DespatchAdviceDocument extends AdviceDocument<DespatchLine> {
  document_type: "DespatchAdvice";
}

/** e-Müstahsil receipts and other credit notes: the invoice's fields with their own type code. */
export interface CreditNoteDocument extends Omit<InvoiceDocument, "document_type" | "invoice_type_code"> {
  document_type: "CreditNote";
  credit_note_type_code: string;
}

export interface ItemQuantity { value: string; unit_code: string }

export interface ReceiptLine {
  id: string;
  received_quantity: ItemQuantity;
  short_quantity: ItemQuantity | null;
  rejected_quantity: ItemQuantity | null;
  oversupply_quantity: ItemQuantity | null;
  reject_reason: string | null;
  item_name: string;
  sellers_item_id: string | null;
}

export interface DocumentReference {
  id: string;
  uuid: string | null;
  issue_date: string | null;
  document_type_code: string | null;
  document_type: string | null;
}

/** The answer to a despatch advice. */
export interface ReceiptAdviceDocument extends AdviceDocument<ReceiptLine> {
  document_type: "ReceiptAdvice";
  order_reference: string | null;
  despatch_reference: DocumentReference | null;
}

export interface DocumentResponse {
  response_code: string;
  description: string | null;
  document_reference: DocumentReference | null;
}

/** The KABUL or RED answer to an invoice. */
export interface ApplicationResponseDocument extends DocumentHeader {
  document_type: "ApplicationResponse";
  profile_id: string | null;
  sender: Party;
  receiver: Party;
  document_responses: DocumentResponse[];
}

export type EBelgeDocument =
  | InvoiceDocument
  | DespatchAdviceDocument
  | CreditNoteDocument
  | ReceiptAdviceDocument
  | ApplicationResponseDocument;

/** The documents with money: invoices (e-SMM among them) and credit notes (e-MM). */
export type TradeDocument = InvoiceDocument | CreditNoteDocument;

export interface XsltData { raw_xml: string; xslt_content: string }

export interface ValidationResult {
  is_valid: boolean;
  document_type: DocumentType | null;
  error: string | null;
}

// verify_signature's answer: whether the document is what its issuer signed.
export type SignatureStatus = "valid" | "invalid" | "unsigned" | "unverifiable";
export type ChainStatus = "trusted" | "untrusted_root" | "incomplete" | "not_checked";

export interface SignatureReference {
  uri: string;
  type: string | null;
  // null when it was never computed
  digest_ok: boolean | null;
}

export interface SignerCertificate {
  subject: string;
  issuer: string;
  serial_number: string;
  not_before: string;
  not_after: string;
  key_type: string;
  key_bits: number;
  sha256_fingerprint: string;
}

export interface SignatureVerdict {
  status: SignatureStatus;
  reason: string | null;
  references: SignatureReference[];
  signer: SignerCertificate | null;
  signing_time: string | null;
  certificate_digest_ok: boolean | null;
  certificate_valid_at_signing: boolean | null;
  chain: ChainStatus;
  chain_detail: string | null;
}
