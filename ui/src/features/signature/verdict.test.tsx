// The verdict in words (badge, what changed, chain) and where it shows: card, tab seal, toolbar seal.
import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { SignatureCheck } from "../../shared/store/types";
import type { SignatureVerdict } from "../../shared/types/model";
import { SignatureVerdictPanel } from "../detailed/SignatureCard";
import { SignatureSeal } from "./SignatureSeal";
import { chainWords, nameField, verdictWords } from "./verdict";

const signer = {
  subject: "CN=Örnek Ticaret A.Ş.\\, Şube,serialNumber=1234567890",
  issuer: "CN=Test Kök,O=Telvaro,C=TR",
  serial_number: "42",
  not_before: "2025-01-01T00:00:00Z",
  not_after: "2027-01-01T00:00:00Z",
  key_type: "RSA",
  key_bits: 2048,
  sha256_fingerprint: "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89",
};
const references = (whole: boolean | null, props: boolean | null) => [
  { uri: "", type: null, digest_ok: whole },
  { uri: "#SP", type: "http://uri.etsi.org/01903#SignedProperties", digest_ok: props },
];
const verdict = (over: Partial<SignatureVerdict>): SignatureVerdict => ({
  status: "valid", reason: null, references: references(true, true), signer, signing_time: "2025-06-01T10:00:00Z",
  certificate_digest_ok: true, certificate_valid_at_signing: true, chain: "trusted", chain_detail: null, ...over,
});
const done = (v: SignatureVerdict): SignatureCheck => ({ phase: "done", verdict: v });

describe("verdictWords", () => {
  it.each([
    ["valid", done(verdict({})), "green", "İmza geçerli", null],
    ["document changed", done(verdict({ status: "invalid", references: references(false, true) })), "red",
      "Belge imzadan sonra değiştirilmiş", "Eşleşmeyen: belge içeriği."],
    ["both changed", done(verdict({ status: "invalid", references: references(false, false) })), "red",
      "Belge imzadan sonra değiştirilmiş", "Eşleşmeyen: belge içeriği, imza özellikleri (imza zamanı, sertifika)."],
    ["signature value", done(verdict({ status: "invalid", references: references(true, null) })), "red",
      "Belge imzadan sonra değiştirilmiş", "Eşleşmeyen: imza değeri."],
    ["external reference", done(verdict({ status: "unverifiable", reason: "external reference \"http://x\" is not followed" })),
      "amber", "İmza doğrulanamadı", "İmza belge dışındaki bir kaynağa başvuruyor; dışarıya erişilmez."],
    ["two signatures", done(verdict({ status: "unverifiable", reason: "the document carries more than one signature" })),
      "amber", "İmza doğrulanamadı", "Belgede birden fazla imza var."],
    ["unsigned", done(verdict({ status: "unsigned", signer: null })), "grey", "İmzasız", null],
    ["host failure", { phase: "failed", error: "[IO_ERROR] gone" } as SignatureCheck, "amber", "İmza doğrulanamadı",
      "[IO_ERROR] gone"],
    ["pending", { phase: "pending" } as SignatureCheck, "grey", "İmza denetleniyor…", null],
  ])("%s", (_name, check, tone, title, detail) => {
    expect(verdictWords(check)).toMatchObject({ tone, title, detail });
  });

  it("words the chain and points at the trust folder when it is not trusted", () => {
    expect(chainWords(verdict({}))).toMatchObject({ text: "Sertifika zinciri güvenilir", hint: null });
    expect(chainWords(verdict({ chain: "untrusted_root" }))?.text).toBe("Kök sertifika güven listesinde yok");
    expect(chainWords(verdict({ chain: "untrusted_root" }))?.hint).toContain("~/.config/telvaro-ebelge/trust/");
    expect(chainWords(verdict({ chain: "incomplete" }))?.hint).toContain("~/.config/telvaro-ebelge/trust/");
    expect(chainWords(verdict({ status: "unsigned", signer: null }))).toBeNull();
  });

  it("reads a name's common name with escaped commas", () => {
    expect(nameField(signer.subject)).toBe("Örnek Ticaret A.Ş., Şube");
    expect(nameField("O=No common name")).toBe("O=No common name");
  });
});

describe("where the verdict shows", () => {
  it("the card's panel: badge, what changed, chain, certificate", () => {
    render(<SignatureVerdictPanel check={done(verdict({ status: "invalid", references: references(true, false), chain: "untrusted_root", certificate_valid_at_signing: false }))} />);
    const panel = screen.getByTestId("signature-verdict");
    expect(panel.dataset.tone).toBe("red");
    expect(panel.textContent).toContain("Belge imzadan sonra değiştirilmiş");
    expect(panel.textContent).toContain("Eşleşmeyen: imza özellikleri");
    expect(panel.textContent).toContain("Sertifika imza zamanında geçerli değildi.");
    expect(screen.getByTestId("signature-chain").textContent).toBe("Kök sertifika güven listesinde yok");
    expect(screen.getByTestId("signature-certificate").textContent).toContain("Örnek Ticaret A.Ş., Şube · Test Kök");
  });

  it("the seal carries the verdict in its tone and title, with a label in the toolbar", () => {
    const { rerender } = render(<SignatureSeal check={done(verdict({}))} />);
    expect(screen.getByTestId("signature-seal").dataset.tone).toBe("green");
    expect(screen.getByTestId("signature-seal").getAttribute("title")).toBe("İmza geçerli");
    rerender(<SignatureSeal check={done(verdict({ status: "invalid", references: references(false, true) }))} label />);
    expect(screen.getByTestId("signature-seal").textContent).toBe("Değiştirilmiş");
    expect(screen.getByTestId("signature-seal").getAttribute("title")).toBe(
      "Belge imzadan sonra değiştirilmiş. Eşleşmeyen: belge içeriği.",
    );
  });
});
