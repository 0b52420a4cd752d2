// What a tab shows of its file entry: title, status colour and amount.
import { formatAmount } from "../../shared/format";
import type { FileEntry } from "../../shared/store/types";

// The tab's title: the document number once there is one, else the file name.
export function tabTitle(entry: FileEntry): string {
  return entry.document && entry.document.id ? entry.document.id : entry.fileName;
}

export function tabDotColour(entry: FileEntry): string {
  if (entry.status === "loading") return "var(--warning)";
  if (entry.status === "error") return "var(--error)";
  if (entry.document) return "var(--primary-500)";
  return "var(--secondary-300)";
}

// The payable amount of an invoice or a credit note (e-MM); the kinds without money show none.
export function tabAmount(entry: FileEntry): string | null {
  const doc = entry.document;
  if (!doc || (doc.document_type !== "Invoice" && doc.document_type !== "CreditNote")) return null;
  const payable = doc.monetary_total?.payable_amount;
  if (!payable) return null;
  return formatAmount(payable.value, payable.currency);
}
