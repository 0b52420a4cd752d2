// The "Zarf" card: the GİB envelope a document came in, and the summary tab of a user envelope.
import type { EnvelopeInfo, EnvelopeParty } from "../../shared/types/model";
import { SectionCard } from "../../shared/primitives";
import { envelopeTypeLabel, userAccountActionLabel } from "./envelopeTexts";
import "./envelope.css";

function Row({ label, value, mono }: { label: string; value: string; mono?: boolean }) {
  if (!value) return null;
  return (
    <div className="env-row">
      <div className="env-row__label">{label}</div>
      <div className={`env-row__value${mono ? " env-mono" : ""}`}>{value}</div>
    </div>
  );
}

function Party({ caption, party }: { caption: string; party: EnvelopeParty }) {
  return (
    <div className="env-party">
      <div className="env-party__caption">{caption}</div>
      <Row label="Etiket" value={party.alias} mono />
      <Row label="Unvan" value={party.title} />
      <Row label="VKN/TCKN" value={party.vkn} mono />
    </div>
  );
}

// "2013-06-19T16:13:31" as "19.06.2013 16:13:31"; anything else as written.
function dateTimeText(value: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}:\d{2}(?::\d{2})?))?/.exec(value);
  if (!m) return value;
  return `${m[3]}.${m[2]}.${m[1]}${m[4] ? ` ${m[4]}` : ""}`;
}

export function EnvelopeCard({ envelope }: { envelope: EnvelopeInfo }) {
  return (
    <SectionCard title="Zarf" className="env-card" data-testid="envelope-card">
      <div className="env-head">
        <Row label="Tür" value={envelopeTypeLabel(envelope.type)} />
        <Row label="Zarf No" value={envelope.instance_id} mono />
        <Row label="Tarih" value={dateTimeText(envelope.created)} />
      </div>
      <div className="env-parties">
        <Party caption="Gönderen" party={envelope.sender} />
        <Party caption="Alıcı" party={envelope.receiver} />
      </div>
    </SectionCard>
  );
}

/** The tab of a user envelope: what it asks GİB to do, for which accounts. */
export function EnvelopeSummary({ envelope }: { envelope: EnvelopeInfo }) {
  const accounts = envelope.user_accounts ?? [];
  const actions = [...new Set(accounts.map((a) => userAccountActionLabel(a.action)))];
  return (
    <div className="scroll-area">
      <div className="env-summary" data-testid="envelope-summary">
        <h2 className="env-summary__title">{actions.join(", ") || envelopeTypeLabel(envelope.type)}</h2>
        <p className="env-summary__lead">
          Bu bir {envelopeTypeLabel(envelope.type).toLocaleLowerCase("tr")}: e-belge taşımaz, GİB'den{" "}
          {accounts.length} kullanıcı hesabı için işlem ister.
        </p>
        <EnvelopeCard envelope={envelope} />
        <SectionCard title="Hesaplar" data-testid="envelope-accounts">
          <table className="env-table">
            <thead>
              <tr>
                <th>İşlem</th>
                <th>VKN/TCKN</th>
                <th>Ad / Unvan</th>
                <th>Rol</th>
                <th>Etiket</th>
              </tr>
            </thead>
            <tbody>
              {accounts.map((a, i) => (
                <tr key={i}>
                  <td>{userAccountActionLabel(a.action)}</td>
                  <td className="env-mono">{a.user_id}</td>
                  <td>{a.name}</td>
                  <td>{[a.role_code, a.role_name].filter(Boolean).join(" – ")}</td>
                  <td className="env-mono">{a.alias}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </SectionCard>
      </div>
    </div>
  );
}
