// The searchable texts that the lines table and the notes card draw, made by the same functions
// for drawing and for counting, so that the search counts exactly what a page would show.
import type { AllowanceCharge, EBelgeDocument, InvoiceLine } from "../../shared/types/model";
import type { SearchSource } from "../search";
import { formatMultiplierFactor } from "../../shared/format";

/** The words of an allowance or charge row after its sign: reason (or Masraf / İskonto), then (%percent). */
export function allowanceChargeText(ac: AllowanceCharge): string {
  const reason = ac.reason ? ac.reason : ac.charge_indicator ? "Masraf" : "İskonto";
  return ac.multiplier_factor ? `${reason} (%${formatMultiplierFactor(ac.multiplier_factor)})` : reason;
}

export const lineKey = (n: number, field: string) => `3-line-${n}-${field}`;
export const noteKey = (i: number) => `5-note-${i}`;

/** A line's searchable texts in key order: ac-J, buyerid, code, desc, id, name. */
export function lineSearchTexts(line: InvoiceLine, n: number, out: SearchSource[] = []): SearchSource[] {
  (line.allowance_charges ?? []).forEach((ac, j) => {
    out.push({ sectionKey: lineKey(n, `ac-${j}`), text: allowanceChargeText(ac), lineIndex: n });
  });
  if (line.buyers_item_id) out.push({ sectionKey: lineKey(n, "buyerid"), text: line.buyers_item_id, lineIndex: n });
  if (line.sellers_item_id) out.push({ sectionKey: lineKey(n, "code"), text: line.sellers_item_id, lineIndex: n });
  if (line.item_description) out.push({ sectionKey: lineKey(n, "desc"), text: line.item_description, lineIndex: n });
  out.push({ sectionKey: lineKey(n, "id"), text: line.id ?? "", lineIndex: n });
  out.push({ sectionKey: lineKey(n, "name"), text: line.item_name ?? "", lineIndex: n });
  return out;
}

/** Texts that may be off screen: every line of the lines table and every note, in key order. */
export function hiddenSearchSources(document: EBelgeDocument): SearchSource[] {
  const out: SearchSource[] = [];
  if (document.document_type === "Invoice" || document.document_type === "CreditNote") {
    (document.lines ?? []).forEach((line, n) => lineSearchTexts(line, n, out));
  }
  (document.notes ?? []).forEach((note, i) => out.push({ sectionKey: noteKey(i), text: note, lineIndex: null }));
  return out;
}
