// The status codes of GİB's system responses (the ApplicationResponse in a SYSTEMENVELOPE).

// GİB's system-response status codes (Ek-2) with their meanings.
const SYSTEM_RESPONSE_CODES: Readonly<Record<string, string>> = Object.freeze({
  "1000": "Zarf kuyruğa eklendi",
  "1100": "Zarf işleniyor",
  "1110": "Zip dosyası değil",
  "1111": "Zarf ID uzunluğu geçersiz",
  "1120": "Zarf arşivden kopyalanamadı",
  "1130": "Zip açılamadı",
  "1131": "Zip bir dosya içermeli",
  "1132": "XML dosyası değil",
  "1133": "Zarf ID ve XML dosyasının adı aynı değil",
  "1140": "Doküman ayrıştırılamadı",
  "1141": "Zarf ID yok",
  "1142": "Zarf ID ve zip dosyası adı aynı değil",
  "1143": "Geçersiz versiyon",
  "1150": "Schematron kontrol sonucu hatalı",
  "1160": "XML şema kontrolünden geçemedi",
  "1161": "İmza sahibi TCKN/VKN alınamadı",
  "1162": "İmza kaydedilemedi",
  "1163": "Gönderilen fatura daha önce kayıtlıdır",
  "1164": "Gönderilen belge daha önce kayıtlıdır",
  "1170": "Yetki kontrol edilemedi",
  "1171": "Gönderici birim yetkisi yok",
  "1172": "Posta kutusu yetkisi yok",
  "1175": "İmza yetkisi kontrol edilemedi",
  "1176": "İmza sahibi yetkisiz",
  "1177": "Geçersiz imza",
  "1180": "Adres kontrol edilemedi",
  "1181": "Adres bulunamadı",
  "1182": "Kullanıcı eklenemedi",
  "1183": "Kullanıcı silinemedi",
  "1190": "Sistem yanıtı hazırlanamadı",
  "1195": "Sistem hatası",
  "1200": "Zarf başarıyla işlendi",
  "1210": "Doküman bulunan adrese gönderilemedi",
  "1215": "Doküman gönderimi başarısız; tekrar gönderme sonlandı",
  "1220": "Hedeften sistem yanıtı gelmedi",
  "1230": "Hedeften sistem yanıtı başarısız geldi",
  "1235": "Fatura iptal edildi",
  "1300": "Başarıyla tamamlandı",
});

/** The meaning of a system-response code, or undefined for a code GİB's table does not describe. */
export function systemResponseMeaning(code: string | null | undefined): string | undefined {
  const c = (code ?? "").trim();
  return Object.hasOwn(SYSTEM_RESPONSE_CODES, c) ? SYSTEM_RESPONSE_CODES[c] : undefined;
}

/** Whether a code tells of a failure: every code but the queue, processing and success ones. */
export function systemResponseFailed(code: string): boolean {
  return !["1000", "1100", "1200", "1300"].includes(code.trim());
}
