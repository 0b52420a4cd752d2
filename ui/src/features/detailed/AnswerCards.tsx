// What an answer answers: the despatch a receipt advice answers, and the verdicts of an
// application response (a large KABUL in green or RED in red) with the document each one answers.
import type { DocumentReference, DocumentResponse } from "../../shared/types/model";
import { formatDate } from "../../shared/format";
import { SectionCard } from "../../shared/primitives";
import { Highlight } from "../search";

function Field({ label, text, sectionKey, mono }: { label: string; text: string; sectionKey: string; mono?: boolean }) {
  return (
    <div className="dv-answer__field">
      <div className="dv-answer__label">{label}</div>
      <div className={`dv-answer__value${mono ? " dv-mono" : ""}`}>
        <Highlight text={text} sectionKey={sectionKey} />
      </div>
    </div>
  );
}

/** The referenced document's number, date, UUID and type, each when present. */
function ReferenceFields({ reference, prefix }: { reference: DocumentReference; prefix: string }) {
  const type = reference.document_type ?? reference.document_type_code;
  return (
    <div className="dv-answer__fields">
      {reference.id && <Field label="Belge No" text={reference.id} sectionKey={`${prefix}-id`} mono />}
      {reference.issue_date && <Field label="Tarih" text={formatDate(reference.issue_date)} sectionKey={`${prefix}-date`} />}
      {reference.uuid && <Field label="UUID" text={reference.uuid} sectionKey={`${prefix}-uuid`} mono />}
      {type && <Field label="Tür" text={type} sectionKey={`${prefix}-type`} />}
    </div>
  );
}

export function DespatchReferenceCard({ reference }: { reference: DocumentReference | null }) {
  return (
    <SectionCard title="Yanıtlanan İrsaliye" data-testid="despatch-reference">
      {reference ? <ReferenceFields reference={reference} prefix="2-reference" /> : <span className="dv-label">—</span>}
    </SectionCard>
  );
}

/** "KABUL" and "RED" get their colour; any other code is shown as written, in neutral. */
export function verdictTone(code: string): "accept" | "reject" | "other" {
  const c = code.trim();
  return c === "KABUL" ? "accept" : c === "RED" ? "reject" : "other";
}

export function VerdictCard({ response, index }: { response: DocumentResponse; index: number }) {
  const tone = verdictTone(response.response_code ?? "");
  const prefix = `0-verdict-${index}`;
  return (
    <SectionCard className={`dv-verdict dv-verdict--${tone}`} data-testid="verdict-card">
      <div className="dv-verdict__main">
        <div className="dv-verdict__code" data-testid="verdict">
          <Highlight text={response.response_code || "—"} sectionKey={`${prefix}-code`} />
        </div>
        {response.description && (
          <div className="dv-verdict__desc">
            <Highlight text={response.description} sectionKey={`${prefix}-desc`} />
          </div>
        )}
      </div>
      {response.document_reference && (
        <div className="dv-verdict__answers">
          <div className="dv-answer__caption">Yanıtlanan Belge</div>
          <ReferenceFields reference={response.document_reference} prefix={`${prefix}-ref`} />
        </div>
      )}
    </SectionCard>
  );
}
