// "İlgili belgeler": the documents this one names (orders, despatches, the invoice a return
// returns, other references with their type code, the despatch a receipt advice answers, the
// document a response answers), each a link to its tab when it is open. And for a GİB system
// response, each status code with its meaning.
import type { FileEntry } from "../../shared/store/types";
import type { RelatedDocument, RelationRole, ResponseLine } from "../../shared/types/model";
import { useAppDispatch, useAppState } from "../../shared/store/AppProvider";
import { formatDate } from "../../shared/format";
import { SectionCard } from "../../shared/primitives";
import { systemResponseFailed, systemResponseMeaning } from "./systemResponses";
import "./references.css";

const ROLE_LABELS: Record<RelationRole, string> = {
  order: "Sipariş",
  despatch: "İrsaliye",
  billing: "Fatura referansı",
  returned: "İade edilen fatura",
  contract: "Sözleşme",
  receipt: "Alındı belgesi",
  originator: "Kaynak belge",
  additional: "Ek belge",
  answered_despatch: "Yanıtlanan irsaliye",
  answered: "Yanıtlanan belge",
};

// The open tab holding the referenced document: the same ETTN, else the same number.
export function findOpenTab(files: Record<string, FileEntry>, reference: RelatedDocument, self: string): string | null {
  const uuid = reference.uuid?.trim().toLowerCase();
  const id = reference.id.trim();
  let byNumber: string | null = null;
  for (const entry of Object.values(files)) {
    if (entry.id === self || !entry.document) continue;
    if (uuid && entry.document.uuid?.trim().toLowerCase() === uuid) return entry.id;
    if (!byNumber && id && entry.document.id?.trim() === id) byNumber = entry.id;
  }
  return byNumber;
}

function ReferenceRow({ reference, self }: { reference: RelatedDocument; self: string }) {
  const { files } = useAppState();
  const dispatch = useAppDispatch();
  const open = findOpenTab(files, reference, self);
  const number = reference.id || "—";
  const type = [reference.type_code, reference.type && reference.type !== reference.type_code ? reference.type : null]
    .filter(Boolean)
    .join(" · ");
  return (
    <tr data-testid="related-document" data-role={reference.role}>
      <td>{ROLE_LABELS[reference.role] ?? reference.role}</td>
      <td className="ref-mono">
        {open ? (
          <button type="button" className="ref-link" onClick={() => dispatch({ type: "SET_ACTIVE_TAB", payload: { id: open } })}
            title="Açık sekmesine geç">
            {number}
          </button>
        ) : (
          number
        )}
      </td>
      <td>{reference.issue_date ? formatDate(reference.issue_date) : ""}</td>
      <td className="ref-mono">{reference.uuid ?? ""}</td>
      <td>{[type, reference.description].filter(Boolean).join(" – ")}</td>
    </tr>
  );
}

export function RelatedDocumentsCard({ references, self }: { references: RelatedDocument[]; self: string }) {
  if (references.length === 0) return null;
  return (
    <SectionCard title="İlgili belgeler" data-testid="related-documents">
      <table className="ref-table">
        <thead>
          <tr>
            <th>İlişki</th>
            <th>Belge No</th>
            <th>Tarih</th>
            <th>ETTN</th>
            <th>Tür / Açıklama</th>
          </tr>
        </thead>
        <tbody>
          {references.map((r, i) => (
            <ReferenceRow key={i} reference={r} self={self} />
          ))}
        </tbody>
      </table>
    </SectionCard>
  );
}

/** A system response's status lines: the code, GİB's meaning of it, and the envelope it answers. */
export function SystemResponseCard({ lines }: { lines: ResponseLine[] }) {
  const coded = lines.filter((l) => /^\d{4}$/.test(l.code.trim()));
  if (coded.length === 0) return null;
  return (
    <SectionCard title="Sistem yanıtı" data-testid="system-response">
      {coded.map((line, i) => {
        const meaning = systemResponseMeaning(line.code);
        const ok = !systemResponseFailed(line.code);
        return (
          <div key={i} className={`ref-status ref-status--${ok ? "ok" : "failed"}`}>
            <span className="ref-status__code" data-testid="system-response-code">{line.code}</span>
            <span className="ref-status__meaning" data-testid="system-response-meaning">
              {meaning ?? "GİB'in tablosunda açıklaması olmayan kod"}
            </span>
            {line.description && <span className="ref-status__desc">({line.description})</span>}
            {line.reference_id && (
              <div className="ref-status__envelope">
                Yanıtlanan zarf: <span className="ref-mono">{line.reference_id}</span>
              </div>
            )}
          </div>
        );
      })}
    </SectionCard>
  );
}
