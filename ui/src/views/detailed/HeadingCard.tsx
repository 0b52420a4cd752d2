// The heading card: badges, document number, UUID, issue date and time, order and despatch references.
import type { EBelgeDocument } from "../../types/model";
import { formatDate, invoiceTypeLabel, profileLabel } from "../../format";
import { Badge, SectionCard } from "../../theme/primitives";
import { Highlight } from "../../search";

export function HeadingCard({ document }: { document: EBelgeDocument }) {
  const invoice = document.document_type === "Invoice" ? document : null;
  const profile = invoice ? profileLabel(invoice.profile_id) : undefined;
  const hasReferences = !!invoice && (!!invoice.order_reference || !!invoice.despatch_reference);

  return (
    <SectionCard className="dv-heading" data-testid="heading-card">
      <div className="dv-heading__main">
        <div className="dv-heading__left">
          <div className="dv-badges">
            {profile && <Badge variant="green">{profile}</Badge>}
            {invoice ? (
              <Badge variant="primary">{invoiceTypeLabel(invoice.invoice_type_code)}</Badge>
            ) : (
              <Badge variant="blue">İrsaliye</Badge>
            )}
            <Badge variant="mono">UBL-TR 2.1</Badge>
            {invoice?.document_currency_code && <Badge variant="mono">{invoice.document_currency_code}</Badge>}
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
          {invoice.order_reference && (
            <span>
              <span className="dv-label">Sipariş No </span>
              <span className="dv-mono">
                <Highlight text={invoice.order_reference} sectionKey="0-header-orderref" />
              </span>
            </span>
          )}
          {invoice.despatch_reference && (
            <span>
              <span className="dv-label">İrsaliye No </span>
              <span className="dv-mono">
                <Highlight text={invoice.despatch_reference} sectionKey="0-header-despatchref" />
              </span>
            </span>
          )}
        </div>
      )}
    </SectionCard>
  );
}
