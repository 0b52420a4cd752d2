// The signature card "Dijital İmza": the verdict of the host's check (was the document changed
// after signing? does the certificate chain to a trusted root?) above what the document states.
import type { SignatureCheck } from "../../shared/store/types";
import type { SignatureInfo, SignatureVerdict } from "../../shared/types/model";
import { Badge, SectionCard } from "../../shared/primitives";
import { Highlight } from "../search";
import { SignatureSeal, chainWords, nameField, verdictWords } from "../signature";
import { ShieldCheckIcon } from "./icons";

const FIELDS: { label: string; field: keyof SignatureInfo; key: string }[] = [
  { label: "İmzalayan", field: "signer_name", key: "6-sig-name" },
  { label: "İmza Tarihi", field: "signing_time", key: "6-sig-time" },
  { label: "Sertifika Veren", field: "certificate_issuer", key: "6-sig-issuer" },
  { label: "Sertifika Seri No", field: "serial_number", key: "6-sig-serial" },
  { label: "İmzalayan Rolü", field: "signer_role", key: "6-sig-role" },
  { label: "Algoritma", field: "algorithm", key: "6-sig-algo" },
];

const BADGE_VARIANT = { green: "green", red: "red", amber: "amber", grey: "mono" } as const;

function dateOnly(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
  return m ? `${m[3]}.${m[2]}.${m[1]}` : iso;
}

function CertificateNotes({ verdict }: { verdict: SignatureVerdict }) {
  const chain = chainWords(verdict);
  const signer = verdict.signer;
  return (
    <>
      {verdict.certificate_valid_at_signing === false && (
        <p className="sig-verdict__note">Sertifika imza zamanında geçerli değildi.</p>
      )}
      {verdict.certificate_digest_ok === false && (
        <p className="sig-verdict__note">İmzadaki sertifika, imza özelliklerinde belirtilen sertifika değil.</p>
      )}
      {chain && (
        <p
          className={`sig-verdict__chain${chain.trusted ? " sig-verdict__chain--trusted" : ""}`}
          data-testid="signature-chain"
          title={verdict.chain_detail ?? undefined}
        >
          {chain.text}
        </p>
      )}
      {chain?.hint && <p className="sig-verdict__hint">{chain.hint}</p>}
      {signer && (
        <p className="sig-verdict__hint" data-testid="signature-certificate">
          {`Sertifika: ${nameField(signer.subject)} · ${nameField(signer.issuer)} · ` +
            `${dateOnly(signer.not_before)}–${dateOnly(signer.not_after)} · ${signer.key_type} ${signer.key_bits} · ` +
            `SHA-256 ${signer.sha256_fingerprint.slice(0, 23)}…`}
        </p>
      )}
    </>
  );
}

export function SignatureVerdictPanel({ check }: { check: SignatureCheck }) {
  const words = verdictWords(check);
  return (
    <div className={`sig-verdict sig-verdict--${words.tone}`} data-testid="signature-verdict" data-tone={words.tone}>
      <div className="sig-verdict__badge">
        <SignatureSeal check={check} />
        <Badge variant={BADGE_VARIANT[words.tone]}>{words.title}</Badge>
      </div>
      {words.detail && <p className="sig-verdict__detail">{words.detail}</p>}
      {check.phase === "done" && <CertificateNotes verdict={check.verdict} />}
    </div>
  );
}

export function SignatureCard({ signature, check }: { signature: SignatureInfo | null; check?: SignatureCheck }) {
  return (
    <SectionCard data-testid="signature-card">
      <div className="dv-sig__header">
        <span className="dv-sig__icon">
          <ShieldCheckIcon />
        </span>
        Dijital İmza
      </div>
      {check && <SignatureVerdictPanel check={check} />}
      {signature && (
        <dl className="dv-sig">
          {FIELDS.map(({ label, field, key }) => {
            const value = signature[field];
            if (!value) return null;
            const serial = field === "serial_number";
            return (
              <div key={key} className="dv-sig__field">
                <dt>{label}</dt>
                <dd className={serial ? "dv-sig__serial dv-mono" : undefined} title={serial ? value : undefined}>
                  <Highlight text={value} sectionKey={key} />
                </dd>
              </div>
            );
          })}
        </dl>
      )}
    </SectionCard>
  );
}
