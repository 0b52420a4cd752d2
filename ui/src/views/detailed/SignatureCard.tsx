// The signature card "Dijital İmza": what the document states about its signature. Nothing here
// verifies the signature.
import type { SignatureInfo } from "../../types/model";
import { SectionCard } from "../../theme/primitives";
import { Highlight } from "../../search";
import { ShieldCheckIcon } from "./icons";

const FIELDS: { label: string; field: keyof SignatureInfo; key: string }[] = [
  { label: "İmzalayan", field: "signer_name", key: "6-sig-name" },
  { label: "İmza Tarihi", field: "signing_time", key: "6-sig-time" },
  { label: "Sertifika Veren", field: "certificate_issuer", key: "6-sig-issuer" },
  { label: "Sertifika Seri No", field: "serial_number", key: "6-sig-serial" },
  { label: "İmzalayan Rolü", field: "signer_role", key: "6-sig-role" },
  { label: "Algoritma", field: "algorithm", key: "6-sig-algo" },
];

export function SignatureCard({ signature }: { signature: SignatureInfo }) {
  return (
    <SectionCard data-testid="signature-card">
      <div className="dv-sig__header">
        <span className="dv-sig__icon">
          <ShieldCheckIcon />
        </span>
        Dijital İmza
      </div>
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
    </SectionCard>
  );
}
