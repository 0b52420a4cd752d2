// The call-to-action slot: the first row for its place that the user has not dismissed,
// in the layout of that place. The set of dismissed ids is taken when the slot comes on
// screen and changes only through the slot's own close control.
import { useState, type MouseEvent, type ReactNode } from "react";
import { ArrowRight, Sparkles, X, Zap } from "lucide-react";
import { CTA_ROWS, pickCtaRow, rowForDocument, type CtaIcon, type CtaLocation, type CtaRow } from "./ctaRows";
import { dismissalStore } from "./dismissalStore";
import { MAKER_SITE_LABEL } from "./site";
import { useOpenExternal } from "./useOpenExternal";
import "./promo.css";

export type { CtaLocation } from "./ctaRows";

function RowIcon({ icon, size }: { icon: CtaIcon; size: number }) {
  const Icon = icon === "zap" ? Zap : Sparkles;
  return <Icon size={size} strokeWidth={2} aria-hidden="true" />;
}

interface LayoutProps {
  row: CtaRow;
  open: () => void;
  close: (event: MouseEvent) => void;
}

function CloseButton({ close, className, size }: { close: (event: MouseEvent) => void; className: string; size: number }) {
  return (
    <button type="button" className={className} aria-label="Kapat" title="Kapat" onClick={close}>
      <X size={size} strokeWidth={2.25} aria-hidden="true" />
    </button>
  );
}

function HeaderPill({ row, open, close }: LayoutProps) {
  return (
    <div className="cta-enter cta-pill" data-cta-id={row.id}>
      <button type="button" className="cta-pill__main" onClick={open}>
        <span className="cta-pill__icon">
          <RowIcon icon={row.icon} size={11} />
        </span>
        <span className="cta-pill__title">{row.title}</span>
        <span className="cta-pill__action">{row.ctaText}</span>
        <ArrowRight className="cta-pill__arrow" size={12} strokeWidth={2.25} aria-hidden="true" />
      </button>
      <CloseButton close={close} className="cta-close cta-pill__close" size={10} />
    </div>
  );
}

function StatusLink({ row, open, close }: LayoutProps) {
  return (
    <div className="cta-enter cta-status" data-cta-id={row.id}>
      <button type="button" className="cta-status__link" onClick={open}>
        <RowIcon icon={row.icon} size={12} />
        <span>{row.ctaText}</span>
        <ArrowRight className="cta-status__arrow" size={11} strokeWidth={2.25} aria-hidden="true" />
      </button>
      <CloseButton close={close} className="cta-close cta-status__close" size={10} />
    </div>
  );
}

function DocumentEndCard({ row, open, close }: LayoutProps) {
  const openOnce = (event: MouseEvent) => {
    event.stopPropagation();
    open();
  };
  return (
    <div className="cta-doc-end-wrap">
      <div className="cta-enter cta-card" data-cta-id={row.id} onClick={open}>
        <CloseButton close={close} className="cta-close cta-card__close" size={13} />
        <div className="cta-card__tile">
          <RowIcon icon={row.icon} size={22} />
        </div>
        <h3 className="cta-card__title">{row.title}</h3>
        <p className="cta-card__description">{row.description}</p>
        {row.proof ? <p className="cta-card__proof">{row.proof}</p> : null}
        <button type="button" className="cta-card__button" onClick={openOnce}>
          {row.ctaText}
          <ArrowRight size={14} strokeWidth={2.25} aria-hidden="true" />
        </button>
        <span className="cta-card__site">{MAKER_SITE_LABEL}</span>
      </div>
    </div>
  );
}

const LAYOUTS: Record<CtaLocation, (props: LayoutProps) => ReactNode> = {
  "header-bottom": HeaderPill,
  "status-strip": StatusLink,
  "document-end": DocumentEndCard,
};

/** `invoice` false beside a document of another kind: the row then speaks of a document, not an invoice. */
export function CtaSlot({ location, invoice = true }: { location: CtaLocation; invoice?: boolean }) {
  const [dismissed, setDismissed] = useState<ReadonlySet<string>>(() => dismissalStore.dismissedIds());
  const openUrl = useOpenExternal();
  const picked = pickCtaRow(location, dismissed, CTA_ROWS);
  if (!picked) return null;
  const row = rowForDocument(picked, invoice);

  const open = () => {
    if (row.ctaUrl) openUrl(row.ctaUrl);
  };
  const close = (event: MouseEvent) => {
    // The close control never opens anything: the click stops here.
    event.stopPropagation();
    event.preventDefault();
    dismissalStore.dismiss(row.id);
    setDismissed((current) => new Set(current).add(row.id));
  };
  const Layout = LAYOUTS[location];
  return <Layout key={row.id} row={row} open={open} close={close} />;
}
