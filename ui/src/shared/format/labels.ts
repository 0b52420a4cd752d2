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

/** The invoice type's label, or the code itself. */
export function invoiceTypeLabel(code: string | null | undefined): string {
  return lookup(INVOICE_TYPE_LABELS, code) ?? code ?? "";
}

/** The unit's label, or the code itself, or empty text without a code. */
export function unitLabel(code: string | null | undefined): string {
  return lookup(UNIT_LABELS, code) ?? code ?? "";
}
