// The words an envelope is shown with: its type and what a user envelope asks for.

const ENVELOPE_TYPES: Readonly<Record<string, string>> = Object.freeze({
  SENDERENVELOPE: "Gönderici zarfı",
  POSTBOXENVELOPE: "Posta kutusu zarfı",
  SYSTEMENVELOPE: "Sistem yanıtı zarfı",
  USERENVELOPE: "Kullanıcı zarfı",
});

export function envelopeTypeLabel(type: string): string {
  return Object.hasOwn(ENVELOPE_TYPES, type) ? ENVELOPE_TYPES[type] : type || "Zarf";
}

// What a user envelope's account message asks for.
export function userAccountActionLabel(action: string): string {
  if (action === "ProcessUserAccount") return "Kullanıcı hesabı açma";
  if (action === "CancelUserAccount") return "Kullanıcı hesabı kapatma";
  return action;
}
