// The searchable texts that the lines table and the notes card draw, made by the same functions
// for drawing and for counting, so that the search counts exactly what a page would show.
import type { AllowanceCharge, EBelgeDocument } from "../../shared/types/model";
import type { SearchSource, SearchSourceTable } from "../search";
import { formatMultiplierFactor } from "../../shared/format";

/** The words of an allowance or charge row after its sign: reason (or Masraf / İskonto), then (%percent). */
export function allowanceChargeText(ac: AllowanceCharge): string {
  const reason = ac.reason ? ac.reason : ac.charge_indicator ? "Masraf" : "İskonto";
  return ac.multiplier_factor ? `${reason} (%${formatMultiplierFactor(ac.multiplier_factor)})` : reason;
}

export const lineKey = (n: number, field: string) => `3-line-${n}-${field}`;
export const noteKey = (i: number) => `5-note-${i}`;

// A text's field in the table: an allowance's number (0 and up), or one of these.
const BUYER_ID = -1;
const CODE = -2;
const DESCRIPTION = -3;
const LINE_ID = -4;
const NAME = -5;
const NOTE = -6;
const FIELD_NAMES: Record<number, string> = { [BUYER_ID]: "buyerid", [CODE]: "code", [DESCRIPTION]: "desc", [LINE_ID]: "id", [NAME]: "name" };

/**
 * Texts that may be off screen, every line of the lines table and every note, in key order, as a
 * table: the texts, and each one's line (or note) number and field, its source made when asked.
 */
export function hiddenSearchTable(document: EBelgeDocument): SearchSourceTable {
  const texts: string[] = [];
  const owners: number[] = [];
  const fields: number[] = [];
  const add = (text: string, owner: number, field: number) => {
    texts.push(text);
    owners.push(owner);
    fields.push(field);
  };
  if (document.document_type === "Invoice" || document.document_type === "CreditNote") {
    (document.lines ?? []).forEach((line, n) => {
      (line.allowance_charges ?? []).forEach((ac, j) => add(allowanceChargeText(ac), n, j));
      if (line.buyers_item_id) add(line.buyers_item_id, n, BUYER_ID);
      if (line.sellers_item_id) add(line.sellers_item_id, n, CODE);
      if (line.item_description) add(line.item_description, n, DESCRIPTION);
      add(line.id ?? "", n, LINE_ID);
      add(line.item_name ?? "", n, NAME);
    });
  }
  (document.notes ?? []).forEach((note, i) => add(note, i, NOTE));
  const owner = Int32Array.from(owners);
  const field = Int32Array.from(fields);
  return {
    texts,
    at(index) {
      const n = owner[index];
      const f = field[index];
      if (f === NOTE) return { sectionKey: noteKey(n), text: texts[index], lineIndex: null };
      return { sectionKey: lineKey(n, f >= 0 ? `ac-${f}` : FIELD_NAMES[f]), text: texts[index], lineIndex: n };
    },
  };
}

/** Texts that may be off screen: every line of the lines table and every note, in key order. */
export function hiddenSearchSources(document: EBelgeDocument): SearchSource[] {
  const table = hiddenSearchTable(document);
  return table.texts.map((_, i) => table.at(i));
}
