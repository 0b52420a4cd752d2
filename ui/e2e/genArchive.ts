// Generated UBL-TR invoices and archives of them, for the batch tests and the batch bench.
// Every invoice has invented parties, `lines` lines, one tax total and its own number and UUID.
import { writeFileSync } from "node:fs";
import { writeZip } from "./makeZip";

const NS =
  'xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" ' +
  'xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" ' +
  'xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"';

export interface GenInvoice {
  number: string; // cbc:ID
  uuid: string;
  lines?: number;
  currency?: string;
  date?: string;
  seller?: string;
}

const party = (name: string, vkn: string) =>
  `<cac:Party><cac:PartyIdentification><cbc:ID schemeID="VKN">${vkn}</cbc:ID></cac:PartyIdentification>` +
  `<cac:PartyName><cbc:Name>${name}</cbc:Name></cac:PartyName>` +
  `<cac:PostalAddress><cbc:CityName>Ankara</cbc:CityName><cac:Country><cbc:Name>Türkiye</cbc:Name></cac:Country></cac:PostalAddress></cac:Party>`;

// Amounts in cents, so the document's totals are exact.
const money = (cents: number) => `${Math.trunc(cents / 100)}.${String(Math.abs(cents) % 100).padStart(2, "0")}`;

export function invoiceXml(inv: GenInvoice): string {
  const lines = inv.lines ?? 5;
  const cur = inv.currency ?? "TRY";
  let net = 0;
  const body: string[] = [];
  for (let i = 1; i <= lines; i++) {
    const qty = (i % 7) + 1;
    const price = ((i * 37) % 500) * 100 + 25;
    const amount = qty * price;
    net += amount;
    body.push(
      `<cac:InvoiceLine><cbc:ID>${i}</cbc:ID><cbc:InvoicedQuantity unitCode="C62">${qty}</cbc:InvoicedQuantity>` +
        `<cbc:LineExtensionAmount currencyID="${cur}">${money(amount)}</cbc:LineExtensionAmount>` +
        `<cac:Item><cbc:Name>Ürün ${i}</cbc:Name></cac:Item>` +
        `<cac:Price><cbc:PriceAmount currencyID="${cur}">${money(price)}</cbc:PriceAmount></cac:Price></cac:InvoiceLine>\n`,
    );
  }
  const tax = Math.round(net / 5);
  return (
    `<?xml version="1.0" encoding="UTF-8"?>\n<Invoice ${NS}>\n` +
    `<cbc:UBLVersionID>2.1</cbc:UBLVersionID><cbc:CustomizationID>TR1.2</cbc:CustomizationID>` +
    `<cbc:ProfileID>TICARIFATURA</cbc:ProfileID><cbc:ID>${inv.number}</cbc:ID><cbc:CopyIndicator>false</cbc:CopyIndicator>` +
    `<cbc:UUID>${inv.uuid}</cbc:UUID><cbc:IssueDate>${inv.date ?? "2025-01-15"}</cbc:IssueDate>` +
    `<cbc:InvoiceTypeCode>SATIS</cbc:InvoiceTypeCode><cbc:DocumentCurrencyCode>${cur}</cbc:DocumentCurrencyCode>` +
    `<cbc:LineCountNumeric>${lines}</cbc:LineCountNumeric>\n` +
    `<cac:AccountingSupplierParty>${party(inv.seller ?? "Örnek Satıcı A.Ş.", "1234567890")}</cac:AccountingSupplierParty>\n` +
    `<cac:AccountingCustomerParty>${party("Deneme Alıcı Ltd. Şti.", "9876543210")}</cac:AccountingCustomerParty>\n` +
    `<cac:TaxTotal><cbc:TaxAmount currencyID="${cur}">${money(tax)}</cbc:TaxAmount></cac:TaxTotal>\n` +
    `<cac:LegalMonetaryTotal><cbc:LineExtensionAmount currencyID="${cur}">${money(net)}</cbc:LineExtensionAmount>` +
    `<cbc:TaxExclusiveAmount currencyID="${cur}">${money(net)}</cbc:TaxExclusiveAmount>` +
    `<cbc:TaxInclusiveAmount currencyID="${cur}">${money(net + tax)}</cbc:TaxInclusiveAmount>` +
    `<cbc:PayableAmount currencyID="${cur}">${money(net + tax)}</cbc:PayableAmount></cac:LegalMonetaryTotal>\n` +
    body.join("") +
    `</Invoice>\n`
  );
}

export const genUuid = (n: number, salt = 0) =>
  `00000000-0000-4${String(salt).padStart(3, "0")}-8000-${String(n).padStart(12, "0")}`;

export interface MonthArchive {
  // Document numbers of the tabs expected, in entry order (repeats folded, the broken entry by its name).
  expected: string[];
  entries: number;
}

// A month's archive: `count` five-line invoices named in entry order; every 100th entry repeats
// the UUID of the entry before it (folded away), and one entry is not XML at all.
export function writeMonthArchive(file: string, count: number, lines = 5): MonthArchive {
  const entries: { name: string; data: Buffer }[] = [];
  const expected: string[] = [];
  for (let i = 0; i < count; i++) {
    const name = `2025-01/fatura-${String(i).padStart(5, "0")}.xml`;
    if (i === 7) {
      entries.push({ name, data: Buffer.from("<Invoice><cbc:ID>kırık") });
      expected.push(name.split("/").pop()!);
      continue;
    }
    const repeat = i % 100 === 50;
    const number = `ARS2025${String(i).padStart(9, "0")}`;
    entries.push({ name, data: Buffer.from(invoiceXml({ number, uuid: genUuid(repeat ? i - 1 : i), lines })) });
    if (!repeat) expected.push(number);
  }
  writeZip(file, entries);
  return { expected, entries: count };
}

export function writeInvoice(file: string, inv: GenInvoice) {
  writeFileSync(file, invoiceXml(inv));
}
