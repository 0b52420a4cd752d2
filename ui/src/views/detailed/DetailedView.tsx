// The detailed view: the program's own drawing of a parsed invoice or despatch advice, with
// find-in-page over its texts. The layout fills its slots (promotions among them).
import { useMemo, type ReactNode } from "react";
import { useActiveEntry } from "../../store/AppProvider";
import type { FileEntry } from "../../store/types";
import type { EBelgeDocument } from "../../types/model";
import { SearchProvider, useOpenSearchEvent, useSearch } from "../../search";
import { SearchBar } from "../toolbar/SearchBar";
import { ViewToolbar } from "../toolbar/ViewToolbar";
import { HeadingCard } from "./HeadingCard";
import { PartyCard } from "./PartyCard";
import { LinesTable } from "./LinesTable";
import { TotalsCard } from "./TotalsCard";
import { NotesCard } from "./NotesCard";
import { SignatureCard } from "./SignatureCard";
import { hiddenSearchSources } from "./searchTexts";
import "./detailed.css";

// The active file's signature check beside what the document states; the card re-draws alone
// when the verdict arrives.
function SignatureSection({ signature }: { signature: EBelgeDocument["signature"] }) {
  const check = useActiveEntry()?.signature;
  if (!signature && (!check || check.phase === "pending")) return null;
  return <SignatureCard signature={signature} check={check} />;
}

/** What the layout draws inside the detailed view, for the document shown. */
export interface DetailedSlots {
  /** Under the document's cards. */
  end?: ReactNode;
  /** In the sidebar, under the totals. */
  side?: (document: EBelgeDocument) => ReactNode;
}

const NO_SLOTS: DetailedSlots = {};

export function DetailedView({ entry, slots = NO_SLOTS }: { entry: FileEntry; slots?: DetailedSlots }) {
  const document = entry.document;
  if (!document) return null;
  // Page, notes and search begin afresh for each document shown.
  return <DetailedDocument key={entry.id} document={document} slots={slots} />;
}

export function DetailedDocument({ document, slots = NO_SLOTS }: { document: EBelgeDocument; slots?: DetailedSlots }) {
  // The line and note texts are gathered on the first search, not before the first paint.
  const sources = useMemo(() => () => hiddenSearchSources(document), [document]);
  return (
    <SearchProvider sources={sources}>
      <DetailedLayout document={document} slots={slots} />
    </SearchProvider>
  );
}

function DetailedLayout({ document, slots }: { document: EBelgeDocument; slots: DetailedSlots }) {
  const search = useSearch();
  const { open } = search;

  useOpenSearchEvent(open);

  const invoice = document.document_type === "Invoice" ? document : null;
  const seller = invoice ? invoice.supplier : document.document_type === "DespatchAdvice" ? document.despatch_supplier : null;
  const buyer = invoice ? invoice.customer : document.document_type === "DespatchAdvice" ? document.delivery_customer : null;
  const currency = invoice?.document_currency_code ?? "";
  // A model always carries these lists; a partial one still draws.
  const lines = invoice?.lines ?? [];
  const notes = document.notes ?? [];

  return (
    <div className="dv-root" data-testid="detailed-view" data-document-type={document.document_type}>
      <SearchBar
        isOpen={search.isOpen}
        query={search.query}
        totalMatches={search.totalMatches}
        currentIndex={search.currentIndex}
        onQueryChange={search.setQuery}
        onNext={search.nextMatch}
        onPrev={search.prevMatch}
        onClose={search.close}
      />
      <div className="dv-scroll">
        <div className="dv-toolbar">
          <ViewToolbar onSearch={open} />
        </div>
        <div className="dv-grid">
          <div className="dv-main">
            <HeadingCard document={document} />
            <div className="dv-parties">
              <PartyCard party={seller} title="SATICI" prefix="1-supplier" accent="primary" />
              <PartyCard party={buyer} title="ALICI" prefix="2-customer" accent="blue" />
            </div>
            {lines.length > 0 && (
              <LinesTable lines={lines} currency={currency} forcePage={search.targetPage} />
            )}
            {notes.length > 0 && <NotesCard notes={notes} />}
            {slots.end}
          </div>
          <aside className="dv-side">
            {invoice?.monetary_total && (
              <TotalsCard
                monetaryTotal={invoice.monetary_total}
                taxTotal={invoice.tax_total}
                withholdingTaxTotal={invoice.withholding_tax_total}
                currency={currency}
              />
            )}
            {slots.side?.(document)}
            <SignatureSection signature={document.signature} />
          </aside>
        </div>
      </div>
    </div>
  );
}
