// A party card: name, tax number, other identifications, address, tax office, contact, web site.
import type { Party } from "../../shared/types/model";
import { formatAddress } from "../../shared/format";
import { Badge } from "../../shared/primitives";
import { Highlight } from "../search";

export interface PartyCardProps {
  party: Party | null | undefined;
  title: string;
  /** First part of the section keys: "1-supplier" or "2-customer". */
  prefix: string;
  accent: "primary" | "blue";
}

const isTaxScheme = (scheme: string) => scheme === "VKN" || scheme === "TCKN";

/** A labelled line of the card (tax office, telephone, fax, web site), shown when it has a text. */
function PartyLine({ label, text, sectionKey }: { label: string; text: string | null | undefined; sectionKey: string }) {
  if (!text) return null;
  return (
    <div className="dv-party__line">
      <span className="dv-party__label">{`${label} `}</span>
      <Highlight text={text} sectionKey={sectionKey} />
    </div>
  );
}

export function PartyCard({ party, title, prefix, accent }: PartyCardProps) {
  const identifications = party?.identifications ?? [];
  const taxId = identifications.find((id) => isTaxScheme(id.scheme_id));
  const others = identifications.filter((id) => !isTaxScheme(id.scheme_id));
  const contact = party?.contact ?? null;
  const hasContact = !!contact && !!(contact.telephone || contact.telefax || contact.email);

  return (
    <section className={`dv-party dv-party--${accent}`} data-testid={`party-${prefix}`}>
      <div className="dv-party__title">{title}</div>
      {party?.name && (
        <div className="dv-party__name">
          <Highlight text={party.name} sectionKey={`${prefix}-name`} />
        </div>
      )}
      {taxId?.value && (
        <div className="dv-party__taxid">
          <Badge variant="mono">{taxId.scheme_id === "TCKN" ? "TCKN" : "VKN"}</Badge>
          <span className="dv-mono">
            <Highlight text={taxId.value} sectionKey={`${prefix}-taxid`} />
          </span>
        </div>
      )}
      {others.length > 0 && (
        <div className="dv-party__ids">
          {others.map((id, i) => (
            <span className="dv-party__id" key={i}>
              <Badge variant="mono">{id.scheme_id}</Badge>
              <span className="dv-mono">
                <Highlight text={id.value} sectionKey={`${prefix}-addid-${i}`} />
              </span>
            </span>
          ))}
        </div>
      )}
      {party?.address && (
        <div className="dv-party__address">
          <Highlight text={formatAddress(party.address)} sectionKey={`${prefix}-address`} />
        </div>
      )}
      <PartyLine label="V.D." text={party?.tax_office} sectionKey={`${prefix}-taxoffice`} />
      {hasContact && (
        <div className="dv-party__contact">
          <PartyLine label="Tel" text={contact.telephone} sectionKey={`${prefix}-tel`} />
          <PartyLine label="Faks" text={contact.telefax} sectionKey={`${prefix}-fax`} />
          {contact.email && (
            <div className="dv-party__line dv-party__email">
              <Highlight text={contact.email} sectionKey={`${prefix}-email`} />
            </div>
          )}
        </div>
      )}
      <PartyLine label="Web" text={party?.website} sectionKey={`${prefix}-web`} />
    </section>
  );
}
