// A party card: name, tax number, other identifications, address, tax office, contact, web site.
import type { Party } from "../../types/model";
import { formatAddress } from "../../format";
import { Badge } from "../../theme/primitives";
import { Highlight } from "../../search";

export interface PartyCardProps {
  party: Party | null | undefined;
  title: string;
  /** First part of the section keys: "1-supplier" or "2-customer". */
  prefix: string;
  accent: "primary" | "blue";
}

const isTaxScheme = (scheme: string) => scheme === "VKN" || scheme === "TCKN";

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
      {party?.tax_office && (
        <div className="dv-party__line">
          <span className="dv-party__label">V.D. </span>
          <Highlight text={party.tax_office} sectionKey={`${prefix}-taxoffice`} />
        </div>
      )}
      {hasContact && (
        <div className="dv-party__contact">
          {contact.telephone && (
            <div className="dv-party__line">
              <span className="dv-party__label">Tel </span>
              <Highlight text={contact.telephone} sectionKey={`${prefix}-tel`} />
            </div>
          )}
          {contact.telefax && (
            <div className="dv-party__line">
              <span className="dv-party__label">Faks </span>
              <Highlight text={contact.telefax} sectionKey={`${prefix}-fax`} />
            </div>
          )}
          {contact.email && (
            <div className="dv-party__line dv-party__email">
              <Highlight text={contact.email} sectionKey={`${prefix}-email`} />
            </div>
          )}
        </div>
      )}
      {party?.website && (
        <div className="dv-party__line">
          <span className="dv-party__label">Web </span>
          <Highlight text={party.website} sectionKey={`${prefix}-web`} />
        </div>
      )}
    </section>
  );
}
