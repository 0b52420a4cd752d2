// What a tab shows of its file entry: title, status colour and amount.
import { formatAmount } from "../../shared/format";
import type { FileEntry } from "../../shared/store/types";

// The tab's title: the document number once there is one, else the file name.
export function tabTitle(entry: FileEntry): string {
  return entry.document && entry.document.id ? entry.document.id : entry.fileName;
}

// The tab's tooltip: the whole number and the file's path.
export function tabTooltip(entry: FileEntry): string {
  const number = entry.document?.id;
  return number ? `${number}\n${entry.filePath}` : entry.filePath;
}

/** The width of a text as the tab draws it, in CSS pixels. */
export type MeasureText = (text: string) => number;

export const CUT_MARK = "…";

// A title that fits `maxWidth`: whole when it fits, else cut in the middle. What tells documents
// apart is at both ends (the prefix and year at the start, the sequence at the end), so the cut
// keeps both, the end getting the larger half.
export function fitTitle(text: string, maxWidth: number, measure: MeasureText): string {
  if (measure(text) <= maxWidth) return text;
  const chars = [...text];
  for (let kept = chars.length - 1; kept > 1; kept--) {
    const head = Math.floor(kept / 2);
    const cut = chars.slice(0, head).join("") + CUT_MARK + chars.slice(chars.length - (kept - head)).join("");
    if (measure(cut) <= maxWidth) return cut;
  }
  return CUT_MARK + chars[chars.length - 1];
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
