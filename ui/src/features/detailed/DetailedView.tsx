// The detailed view: the program's own drawing of a parsed document, with find-in-page over its
// texts. One layout per kind: invoices and receipts (e-SMM, e-MM) with lines and totals, despatch
// advices, receipt advices with their receipt lines, application responses with their verdict.
// The layout fills its slots (promotions among them). `PrintDocument` is the same cards laid out
// for paper.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useActiveEntry } from "../../shared/store/AppProvider";
import type { FileEntry, SignatureCheck } from "../../shared/store/types";
import type { EBelgeDocument, Party } from "../../shared/types/model";
import { documentKind } from "../../shared/format";
import { LINES_PER_PAGE, SearchProvider, useOpenSearchEvent, useSearch, SearchBar } from "../search";
import { ChecksCard, type CheckReport } from "../checks";
import { ViewToolbar } from "../toolbar";
import { HeadingCard } from "./HeadingCard";
import { PartyCard } from "./PartyCard";
import { InvoiceLinesTable } from "./lines/InvoiceLinesTable";
import { TotalsCard, type TotalsMode } from "./TotalsCard";
import { ReceiptLinesTable } from "./lines/ReceiptLinesTable";
import { DespatchReferenceCard, VerdictCard } from "./AnswerCards";
import { NotesCard } from "./NotesCard";
import { SignatureCard } from "./SignatureCard";
import { hiddenSearchTable } from "./searchTexts";
import "./detailed.css";
import "./print.css";

// The active file's signature check beside what the document states; the card re-draws alone
// when the verdict arrives.
function SignatureSection({ signature }: { signature: EBelgeDocument["signature"] }) {
  const check = useActiveEntry()?.signature;
  if (!signature && (!check || check.phase === "pending")) return null;
  return <SignatureCard signature={signature} check={check} />;
}

/** What the layout draws inside the detailed view, for the document shown. */
export interface DetailedSlots {
  /** Under the heading card: what the document came in and what it refers to. */
  top?: (document: EBelgeDocument) => ReactNode;
  /** Under the document's cards. */
  end?: (document: EBelgeDocument) => ReactNode;
  /** In the sidebar, under the totals. */
  side?: (document: EBelgeDocument) => ReactNode;
}

const NO_SLOTS: DetailedSlots = {};
// From this many lines the search's index is built soon after the document shows.
const LONG_DOCUMENT_LINES = 1000;

export function DetailedView({ entry, slots = NO_SLOTS }: { entry: FileEntry; slots?: DetailedSlots }) {
  const document = entry.document;
  if (!document) return null;
  // Page, notes and search begin afresh for each document shown.
  return <DetailedDocument key={entry.id} document={document} slots={slots} checks={entry.checks ?? null} />;
}

export function DetailedDocument({
  document,
  slots = NO_SLOTS,
  checks = null,
}: {
  document: EBelgeDocument;
  slots?: DetailedSlots;
  checks?: CheckReport | null;
}) {
  // The line and note texts are gathered on the first search, not before the first paint.
  const sources = useMemo(() => () => hiddenSearchTable(document), [document]);
  // A long invoice's texts are indexed in the search worker soon after it shows.
  const long = "lines" in document && (document.lines?.length ?? 0) >= LONG_DOCUMENT_LINES;
  return (
    <SearchProvider sources={sources} indexEarly={long}>
      <DetailedLayout document={document} slots={slots} checks={checks} />
    </SearchProvider>
  );
}

function DetailedLayout({
  document,
  slots,
  checks,
}: {
  document: EBelgeDocument;
  slots: DetailedSlots;
  checks: CheckReport | null;
}) {
  const search = useSearch();
  // The line a finding points at: its page is shown, then the row is brought into view.
  const [lineTarget, setLineTarget] = useState<{ index: number } | null>(null);
  useEffect(() => {
    if (!lineTarget) return;
    const row = window.document.querySelector(`[data-line-index="${lineTarget.index}"]`);
    row?.scrollIntoView?.({ block: "center", behavior: "smooth" });
    row?.classList.add("dv-line--target");
    const done = window.setTimeout(() => row?.classList.remove("dv-line--target"), 1600);
    return () => window.clearTimeout(done);
  }, [lineTarget]);
  const showLine = useCallback((index: number) => setLineTarget({ index }), []);
  const forcePage = lineTarget ? Math.floor(lineTarget.index / LINES_PER_PAGE) : search.targetPage;
  const { open } = search;
  useOpenSearchEvent(open);
  const printSheet = usePrintSheet();
  const print = useMemo(() => ({ kind: "window" as const, prepare: printSheet.prepare }), [printSheet.prepare]);

  return (
    <div className="dv-root" data-testid="detailed-view" data-document-type={document.document_type}>
      <SearchBar search={search} />
      <div className="dv-scroll">
        <div className="dv-toolbar">
          <ViewToolbar onSearch={open} print={print} />
        </div>
        <DocumentCards document={document} slots={slots} forcePage={forcePage} checks={checks} onShowLine={showLine} />
      </div>
      {printSheet.shown &&
        createPortal(
          <div className="print-sheet">
            <ActivePrintDocument document={document} />
          </div>,
          window.document.body,
        )}
    </div>
  );
}

// The print layout of the document shown, with the active file's signature check. Only the sheet
// reads the store: the view itself is not drawn again for each change of it (a running batch).
function ActivePrintDocument({ document }: { document: EBelgeDocument }) {
  const check = useActiveEntry()?.signature;
  return <PrintDocument document={document} check={check} />;
}

// The print sheet of the window's page: drawn beside the view (at the body's end, shown only on
// paper) while a print runs, then taken away. `prepare` resolves once it is in the page.
function usePrintSheet() {
  const [shown, setShown] = useState(false);
  const mounted = useRef<(() => void) | null>(null);
  useEffect(() => {
    if (!shown || !mounted.current) return;
    const resolve = mounted.current;
    mounted.current = null;
    // One frame for the engine to lay the sheet out.
    requestAnimationFrame(() => resolve());
  }, [shown]);
  const prepare = useCallback(
    () =>
      new Promise<() => void>((resolve) => {
        mounted.current = () => resolve(() => setShown(false));
        setShown(true);
      }),
    [],
  );
  return { shown, prepare };
}

/**
 * The detailed view's print layout: the document's cards alone, every line and every note, no
 * toolbar, search, promotions or insight panel. The window prints it from the detailed view; a
 * page that only prints (the headless batch) draws it as it is.
 */
export function PrintDocument({ document, check }: { document: EBelgeDocument; check?: SignatureCheck }) {
  return (
    <SearchProvider>
      <div className="dv-print" data-testid="print-document" data-document-type={document.document_type}>
        <DocumentCards document={document} print check={check} />
      </div>
    </SearchProvider>
  );
}

interface CardsProps {
  document: EBelgeDocument;
  slots?: DetailedSlots;
  forcePage?: number | null;
  // The print layout: every line and note; the signature card from `check`, not from the store.
  print?: boolean;
  check?: SignatureCheck;
  // The document checks: above the parties when they found errors, below them otherwise.
  checks?: CheckReport | null;
  onShowLine?: (index: number) => void;
}

function DocumentCards({ document, slots = NO_SLOTS, forcePage = null, print = false, check, checks, onShowLine }: CardsProps) {
  const kind = documentKind(document);
  const trade = document.document_type === "Invoice" || document.document_type === "CreditNote" ? document : null;
  const receiptAdvice = document.document_type === "ReceiptAdvice" ? document : null;
  const response = document.document_type === "ApplicationResponse" ? document : null;
  const { seller, buyer, sellerTitle, buyerTitle } = partiesOf(document);
  const currency = trade?.document_currency_code ?? "";
  const totalsMode: TotalsMode = kind.id === "smm" ? "smm" : document.document_type === "CreditNote" ? "emm" : "invoice";
  // A model always carries these lists; a partial one still draws.
  const lines = trade?.lines ?? [];
  const notes = document.notes ?? [];

  return (
    <div className="dv-grid">
      <div className="dv-main">
        <HeadingCard document={document} />
        {!print && slots.top?.(document)}
        {response?.document_responses?.map((r, i) => <VerdictCard key={i} response={r} index={i} />)}
        {checks && !print && checks.status === "errors" && <ChecksCard report={checks} onShowLine={onShowLine} />}
        <div className="dv-parties">
          <PartyCard party={seller} title={sellerTitle} prefix="1-supplier" accent="primary" />
          <PartyCard party={buyer} title={buyerTitle} prefix="2-customer" accent="blue" />
        </div>
        {checks && !print && checks.status !== "errors" && <ChecksCard report={checks} onShowLine={onShowLine} />}
        {receiptAdvice && <DespatchReferenceCard reference={receiptAdvice.despatch_reference} />}
        {receiptAdvice && (receiptAdvice.lines ?? []).length > 0 && <ReceiptLinesTable lines={receiptAdvice.lines} />}
        {lines.length > 0 && (
          <InvoiceLinesTable
            lines={lines}
            currency={currency}
            forcePage={forcePage}
            taxName={totalsMode === "emm" ? "Kesinti" : "KDV"}
            all={print}
          />
        )}
        {notes.length > 0 && <NotesCard notes={notes} all={print} />}
        {!print && slots.end?.(document)}
      </div>
      <aside className="dv-side">
        {trade?.monetary_total && (
          <TotalsCard
            monetaryTotal={trade.monetary_total}
            taxTotal={trade.tax_total}
            withholdingTaxTotal={trade.withholding_tax_total}
            currency={currency}
            mode={totalsMode}
          />
        )}
        {!print && slots.side?.(document)}
        {print ? (
          (document.signature || (check && check.phase !== "pending")) && (
            <SignatureCard signature={document.signature} check={check} />
          )
        ) : (
          <SignatureSection signature={document.signature} />
        )}
      </aside>
    </div>
  );
}

/** The two parties of each kind, and what their cards are titled. */
function partiesOf(document: EBelgeDocument): {
  seller: Party | null;
  buyer: Party | null;
  sellerTitle: string;
  buyerTitle: string;
} {
  switch (document.document_type) {
    case "Invoice":
      return documentKind(document).id === "smm"
        ? { seller: document.supplier, buyer: document.customer, sellerTitle: "SERBEST MESLEK ERBABI", buyerTitle: "MÜŞTERİ" }
        : { seller: document.supplier, buyer: document.customer, sellerTitle: "SATICI", buyerTitle: "ALICI" };
    case "CreditNote":
      // On an e-MM the producer is the supplier; the buyer issues the receipt.
      return { seller: document.supplier, buyer: document.customer, sellerTitle: "ÜRETİCİ (MÜSTAHSİL)", buyerTitle: "ALICI" };
    case "DespatchAdvice":
      return { seller: document.despatch_supplier, buyer: document.delivery_customer, sellerTitle: "SATICI", buyerTitle: "ALICI" };
    case "ReceiptAdvice":
      return { seller: document.despatch_supplier, buyer: document.delivery_customer, sellerTitle: "GÖNDEREN", buyerTitle: "TESLİM ALAN" };
    case "ApplicationResponse":
      return { seller: document.sender, buyer: document.receiver, sellerTitle: "YANITLAYAN", buyerTitle: "ALICI" };
    default:
      return { seller: null, buyer: null, sellerTitle: "SATICI", buyerTitle: "ALICI" };
  }
}
