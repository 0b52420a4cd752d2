// What a signature check means in words: the badge, what did not match, the chain, the signer.
// Pure: no React, tested as plain functions.
import type { SignatureCheck } from "../../shared/store/types";
import type { SignatureReference, SignatureVerdict } from "../../shared/types/model";

export type VerdictTone = "green" | "red" | "amber" | "grey";

export interface VerdictWords {
  tone: VerdictTone;
  title: string; // the badge
  short: string; // the seal's label in the toolbar
  detail: string | null; // what did not match, or why it could not be checked
}

export const TRUST_FOLDER = "~/.config/telvaro-ebelge/trust/";
export const TRUST_HINT =
  `Güvendiğiniz kök ve ara sertifikaları (PEM veya DER) ${TRUST_FOLDER} klasörüne koyun; ` +
  "Mali Mühür kök sertifikaları Debian'ın güven listesinde yoktur.";

function referenceName(ref: SignatureReference): string {
  if (ref.uri === "") return "belge içeriği";
  if (ref.type && ref.type.includes("SignedProperties")) return "imza özellikleri (imza zamanı, sertifika)";
  return `başvuru ${ref.uri}`;
}

// The parts whose digest did not match; the signature value when every digest did.
export function changedParts(verdict: SignatureVerdict): string[] {
  const broken = verdict.references.filter((r) => r.digest_ok === false).map(referenceName);
  return broken.length > 0 ? broken : ["imza değeri"];
}

// The host's English reason, in the user's words where we know it.
export function unverifiableReason(reason: string | null): string {
  const r = reason ?? "";
  if (r.includes("more than one signature")) return "Belgede birden fazla imza var.";
  if (r.includes("no certificate")) return "İmzada sertifika yok.";
  if (r.includes("certificate cannot be read")) return "İmzadaki sertifika okunamadı.";
  if (r.includes("is not followed")) return "İmza belge dışındaki bir kaynağa başvuruyor; dışarıya erişilmez.";
  if (r.includes("unsupported")) return "İmza desteklenmeyen bir algoritma kullanıyor.";
  if (r.includes("does not point at the signed properties")) return "İmza, imza özellikleri dışındaki bir öğeye başvuruyor.";
  if (r.includes("whole document") || r.includes("enveloped-signature")) return "İmza belgenin tamamını kapsamıyor.";
  return "İmza işlenemedi.";
}

export function verdictWords(check: SignatureCheck): VerdictWords {
  if (check.phase === "pending") return { tone: "grey", title: "İmza denetleniyor…", short: "Denetleniyor", detail: null };
  if (check.phase === "failed") {
    return { tone: "amber", title: "İmza doğrulanamadı", short: "Doğrulanamadı", detail: check.error };
  }
  const v = check.verdict;
  switch (v.status) {
    case "valid":
      return { tone: "green", title: "İmza geçerli", short: "İmza geçerli", detail: null };
    case "invalid":
      return {
        tone: "red",
        title: "Belge imzadan sonra değiştirilmiş",
        short: "Değiştirilmiş",
        detail: `Eşleşmeyen: ${changedParts(v).join(", ")}.`,
      };
    case "unverifiable":
      return { tone: "amber", title: "İmza doğrulanamadı", short: "Doğrulanamadı", detail: unverifiableReason(v.reason) };
    default:
      return { tone: "grey", title: "İmzasız", short: "İmzasız", detail: null };
  }
}

export interface ChainWords {
  text: string;
  hint: string | null;
  trusted: boolean;
}

export function chainWords(verdict: SignatureVerdict): ChainWords | null {
  if (!verdict.signer) return null;
  switch (verdict.chain) {
    case "trusted":
      return { text: "Sertifika zinciri güvenilir", hint: null, trusted: true };
    case "untrusted_root":
      return { text: "Kök sertifika güven listesinde yok", hint: TRUST_HINT, trusted: false };
    case "incomplete":
      return {
        text: "Sertifika zinciri tamamlanamadı: düzenleyen sertifika bulunamadı",
        hint: TRUST_HINT,
        trusted: false,
      };
    default:
      return { text: "Sertifika zinciri denetlenmedi (imza zamanı yok)", hint: null, trusted: false };
  }
}

// The value of a relative distinguished name ("CN") in an RFC 2253 name, or the whole name.
export function nameField(name: string, field = "CN"): string {
  const parts = name.split(/(?<!\\),/);
  const hit = parts.find((p) => p.startsWith(`${field}=`));
  return hit ? hit.slice(field.length + 1).replace(/\\(.)/g, "$1") : name;
}
