// Display labels of UBL-TR codes. Several labels are written without Turkish letters on purpose
// ("Faturasi", "Arsiv", "Gun"): they are shown exactly as stored here.

export const PROFILE_LABELS: Readonly<Record<string, string>> = Object.freeze({
  TICARIFATURA: "Ticari Fatura",
  TEMELFATURA: "Temel Fatura",
  EARSIVFATURA: "e-Arsiv Fatura",
  IHRACAT: "Ihracat Faturasi",
  YOLCUBERABERFATURA: "Yolcu Beraber Fatura",
  HKS: "HKS",
  EARSIVBELGE: "e-Arşiv Belge",
  // GİB's current profile lists, and the profiles of the answers.
  OZELFATURA: "Özel Fatura",
  KAMU: "Kamu Faturası",
  ENERJI: "Enerji Faturası",
  ILAC_TIBBICIHAZ: "İlaç ve Tıbbi Cihaz Faturası",
  YATIRIMTESVIK: "Yatırım Teşvik Faturası",
  IDIS: "İDİS Faturası",
  TEMELIRSALIYE: "Temel İrsaliye",
  HKSIRSALIYE: "HKS İrsaliyesi",
  IDISIRSALIYE: "İDİS İrsaliyesi",
  "UBL-TR-PROFILE-1": "Sistem Yanıtı",
});

export const INVOICE_TYPE_LABELS: Readonly<Record<string, string>> = Object.freeze({
  SATIS: "Satis Faturasi",
  IADE: "Iade Faturasi",
  TEVKIFAT: "Tevkifat Faturasi",
  ISTISNA: "Istisna Faturasi",
  OZELMATRAH: "Ozel Matrah Faturasi",
  IHRACKAYITLI: "Ihrac Kayitli Fatura",
  SGK: "SGK Faturasi",
  KOMISYONCU: "Komisyoncu Faturasi",
  HKSSATIS: "HKS Satis Faturasi",
  HKSKOMISYONCU: "HKS Komisyoncu Faturasi",
  SERBESTMESLEKMAKBUZU: "Serbest Meslek Makbuzu",
  MUSTAHSILMAKBUZ: "Müstahsil Makbuzu",
  // The rest of GİB's current InvoiceTypeCode list.
  TEVKIFATIADE: "Tevkifat İade Faturası",
  KONAKLAMAVERGISI: "Konaklama Vergisi Faturası",
  SARJ: "Şarj Faturası",
  SARJANLIK: "Anlık Şarj Faturası",
  TEKNOLOJIDESTEK: "Teknoloji Destek Faturası",
  YTBSATIS: "YTB Satış Faturası",
  YTBIADE: "YTB İade Faturası",
  YTBISTISNA: "YTB İstisna Faturası",
  YTBTEVKIFAT: "YTB Tevkifat Faturası",
  YTBTEVKIFATIADE: "YTB Tevkifat İade Faturası",
});

export const UNIT_LABELS: Readonly<Record<string, string>> = Object.freeze({
  C62: "Adet",
  KGM: "kg",
  GRM: "g",
  LTR: "lt",
  MTR: "m",
  MTK: "m²",
  MTQ: "m³",
  KWH: "kWh",
  DAY: "Gun",
  HUR: "Saat",
  MON: "Ay",
  ANN: "Yil",
  SET: "Takim",
  PR: "Cift",
  BX: "Kutu",
  CT: "Karton",
  TNE: "Ton",
  CMT: "cm",
  CMK: "cm²",
  PA: "Paket",
  KT: "Kit",
  MMT: "mm",
  NT: "Net Ton",
  GT: "Gross Ton",
  NIU: "Adet",
  EA: "Adet",
});

// Own keys only, so that codes such as "constructor" never reach the object's prototype.
function lookup(table: Readonly<Record<string, string>>, code: string | null | undefined): string | undefined {
  return code != null && Object.hasOwn(table, code) ? table[code] : undefined;
}

/** The profile's label, or undefined for a code outside the table. */
export function profileLabel(code: string | null | undefined): string | undefined {
  return lookup(PROFILE_LABELS, code);
}

/**
 * The CreditNote-rooted kinds besides the e-Müstahsil receipt, by their type code. GİB names these
 * codes after the document (GIDERPUSULASI, DOVIZ…, KIYMETLIMADEN…, DEKONT…, SIGORTA…KOMISYON…), so
 * they are recognised by those words rather than by one spelling.
 */
const CREDIT_NOTE_KINDS: readonly { words: readonly string[]; title: string }[] = [
  { words: ["GIDER", "PUSULA"], title: "e-Gider Pusulası" },
  { words: ["DOVIZ"], title: "e-Döviz Belgesi" },
  { words: ["KIYMETLI"], title: "e-Kıymetli Maden Belgesi" },
  { words: ["MADEN"], title: "e-Kıymetli Maden Belgesi" },
  { words: ["DEKONT"], title: "e-Dekont" },
  { words: ["SIGORTA"], title: "e-Sigorta Komisyon Gider Belgesi" },
];

/** The title of a CreditNote-rooted kind other than e-MM, or undefined when the code names none. */
export function creditNoteKindTitle(code: string | null | undefined): string | undefined {
  const c = (code ?? "").toUpperCase().replace(/[^A-Z]/g, "");
  if (!c) return undefined;
  return CREDIT_NOTE_KINDS.find((k) => k.words.every((w) => c.includes(w)))?.title;
}

/** The invoice type's label, or the code itself. */
export function invoiceTypeLabel(code: string | null | undefined): string {
  return lookup(INVOICE_TYPE_LABELS, code) ?? creditNoteKindTitle(code) ?? code ?? "";
}

/** The unit's label, or the code itself, or empty text without a code. */
export function unitLabel(code: string | null | undefined): string {
  return lookup(UNIT_LABELS, code) ?? code ?? "";
}
