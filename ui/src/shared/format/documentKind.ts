// What a document is called on screen. Invoices and despatch advices keep their names; the
// receipts (e-SMM on an invoice root, e-MM on a credit note root) and the two answers get theirs,
// so that no invoice wording reaches a document that is not an invoice.
import type { EBelgeDocument } from "../types/model";

export type DocumentKindId = "invoice" | "smm" | "despatch" | "emm" | "creditnote" | "receipt" | "response";

export interface DocumentKind {
  id: DocumentKindId;
  /** The kind's name: "Fatura", "Müstahsil Makbuzu", "Uygulama Yanıtı"… */
  label: string;
  /** "Bu fatura", "Bu makbuz"… */
  this: string;
  /** Locative and ablative of the noun with "bu": "bu faturada", "bu faturadan". */
  inThis: string;
  fromThis: string;
  /** A receipt: gross amount, withholdings and a net amount instead of an invoice's totals. */
  receipt: boolean;
}

const noun = (base: string, inThis: string, fromThis: string) => ({
  this: `Bu ${base}`,
  inThis: `bu ${inThis}`,
  fromThis: `bu ${fromThis}`,
});

const INVOICE = { id: "invoice", label: "Fatura", ...noun("fatura", "faturada", "faturadan"), receipt: false } as const;
const SMM = { id: "smm", label: "Serbest Meslek Makbuzu", ...noun("makbuz", "makbuzda", "makbuzdan"), receipt: true } as const;
const EMM = { id: "emm", label: "Müstahsil Makbuzu", ...noun("makbuz", "makbuzda", "makbuzdan"), receipt: true } as const;
const CREDIT_NOTE = { id: "creditnote", label: "Alacak Belgesi", ...noun("belge", "belgede", "belgeden"), receipt: true } as const;
const DESPATCH = { id: "despatch", label: "İrsaliye", ...noun("irsaliye", "irsaliyede", "irsaliyeden"), receipt: false } as const;
const RECEIPT = { id: "receipt", label: "İrsaliye Yanıtı", ...noun("yanıt", "yanıtta", "yanıttan"), receipt: false } as const;
const RESPONSE = { id: "response", label: "Uygulama Yanıtı", ...noun("yanıt", "yanıtta", "yanıttan"), receipt: false } as const;

export const SMM_TYPE_CODE = "SERBESTMESLEKMAKBUZU";
export const EMM_TYPE_CODE = "MUSTAHSILMAKBUZ";

export function documentKind(doc: EBelgeDocument): DocumentKind {
  switch (doc.document_type) {
    case "Invoice":
      return doc.invoice_type_code === SMM_TYPE_CODE ? SMM : INVOICE;
    case "CreditNote":
      return doc.credit_note_type_code === EMM_TYPE_CODE ? EMM : CREDIT_NOTE;
    case "DespatchAdvice":
      return DESPATCH;
    case "ReceiptAdvice":
      return RECEIPT;
    case "ApplicationResponse":
      return RESPONSE;
    default:
      // A kind this interface does not know yet is named as a document, never as an invoice.
      return { id: "creditnote", label: "Belge", ...noun("belge", "belgede", "belgeden"), receipt: false };
  }
}
