// The heading card: badges, document number, UUID, issue date and time, order and despatch references.
import type { EBelgeDocument } from "../../shared/types/model";
import { documentKind, formatDate, invoiceTypeLabel, profileLabel } from "../../shared/format";
import { Badge, SectionCard } from "../../shared/primitives";
import { Highlight } from "../search";

/** The type badge: an invoice's or credit note's type label, else the kind's own name in blue. */
function TypeBadge({ document }: { document: EBelgeDocument }) {
  if (document.document_type === "Invoice")
    return <Badge variant="primary">{invoiceTypeLabel(document.invoice_type_code)}</Badge>;
  if (document.document_type === "CreditNote")
    return <Badge variant="primary">{invoiceTypeLabel(document.credit_note_type_code)}</Badge>;
  return <Badge variant="blue">{documentKind(document).label}</Badge>;
}

export function HeadingCard({ document }: { document: EBelgeDocument }) {
  const trade = document.document_type === "Invoice" || document.document_type === "CreditNote" ? document : null;
  const profile = trade ? profileLabel(trade.profile_id) : undefined;
  const orderReference =
    trade?.order_reference ?? (document.document_type === "ReceiptAdvice" ? document.order_reference : null);
  const despatchReference = trade?.despatch_reference ?? null;
  const hasReferences = !!orderReference || !!despatchReference;

  return (
    <SectionCard className="dv-heading" data-testid="heading-card">
      <div className="dv-heading__main">
        <div className="dv-heading__left">
          <div className="dv-badges">
            {profile && <Badge variant="green">{profile}</Badge>}
            <TypeBadge document={document} />
            <Badge variant="mono">UBL-TR 2.1</Badge>
            {trade?.document_currency_code && <Badge variant="mono">{trade.document_currency_code}</Badge>}
          </div>
          <div className="dv-heading__number dv-mono">
            <Highlight text={document.id} sectionKey="0-header-id" />
          </div>
          <div className="dv-heading__uuid dv-mono">
            <Highlight text={document.uuid} sectionKey="0-header-uuid" />
          </div>
        </div>
        <div className="dv-heading__right">
          <div className="dv-heading__date">
            <Highlight text={formatDate(document.issue_date)} sectionKey="0-header-date" />
          </div>
          {document.issue_time && (
            <div className="dv-heading__time dv-mono">
              <Highlight text={document.issue_time} sectionKey="0-header-time" />
            </div>
          )}
        </div>
      </div>
      {hasReferences && (
        <div className="dv-heading__refs">
          {orderReference && (
            <span>
              <span className="dv-label">Sipariş No </span>
              <span className="dv-mono">
                <Highlight text={orderReference} sectionKey="0-header-orderref" />
              </span>
            </span>
          )}
          {despatchReference && (
            <span>
              <span className="dv-label">İrsaliye No </span>
              <span className="dv-mono">
                <Highlight text={despatchReference} sectionKey="0-header-despatchref" />
              </span>
            </span>
          )}
        </div>
      )}
    </SectionCard>
  );
}
