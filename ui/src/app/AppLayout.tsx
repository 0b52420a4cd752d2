// The interface's root: header, tab strip, the main area for the active tab, status strip and
// the drop overlay. While shown it listens for path events and installs the window input.
// It composes the features: promotions enter only through the slots it fills here.
import { memo, useDeferredValue, useEffect, useState, type ReactNode } from "react";
import { DropOverlay } from "./chrome/DropOverlay";
import { Header } from "./chrome/Header";
import { StatusStrip } from "./chrome/StatusStrip";
import { TabStrip } from "../features/tabs";
import { DocumentList } from "../features/documents";
import { useWindowInput } from "./chrome/useWindowInput";
import { useActiveEntry, useAppDispatch, useAppServices, useAppState } from "../shared/store/AppProvider";
import { CtaSlot, InsightPanel, ShowcaseCarousel } from "../features/promo";
import type { FileEntry, ViewMode } from "../shared/store/types";
import type { EBelgeDocument, XsltData } from "../shared/types/model";
import { DetailedView, type DetailedSlots } from "../features/detailed";
import { documentKind } from "../shared/format";
import { EmptyState } from "./EmptyState";
import { ErrorView } from "./ErrorView";
import { LoadingSkeleton } from "./LoadingSkeleton";
import { OfficialView, useOfficialPagePrefetch, useOpenOfficialPages } from "../features/official";
import { PrintNotice } from "../features/print";
import { ViewBoundary } from "./ViewBoundary";
import { UNKNOWN_ERROR } from "../platform/failureText";
import "./app.css";

function usePathEvents() {
  const dispatch = useAppDispatch();
  const { fileHandler, platform } = useAppServices();
  useEffect(() => {
    const open = (paths: string[]) => void fileHandler.openFiles(paths, dispatch);
    const stopDrop = platform.listenFileDrop(open);
    const stopOpen = platform.listenOpenFiles(open);
    return () => {
      stopDrop();
      stopOpen();
    };
  }, [dispatch, fileHandler, platform]);
}

// A slot's content: a promotion that fails to draw leaves its slot empty.
function slot(content: ReactNode) {
  return <ViewBoundary quiet>{content}</ViewBoundary>;
}

const DETAILED_SLOTS: DetailedSlots = {
  // Beside a document of another kind the card speaks of a document, not an invoice.
  end: (document: EBelgeDocument) =>
    slot(<CtaSlot location="document-end" invoice={documentKind(document).id === "invoice"} />),
  side: (document: EBelgeDocument) => slot(<InsightPanel document={document} />),
};

// The view shown for a tab: "xslt" or "structured" for a parsed document, else its status.
function shownView(entry: FileEntry, viewMode: ViewMode): string {
  if (entry.status !== "parsed") return entry.status;
  return viewMode === "xslt" && entry.xsltData ? "xslt" : "structured";
}

interface MainProps {
  entry: FileEntry | null;
  viewMode: ViewMode;
}

// The active document is drawn from a deferred copy: while a batch switches the active tab many
// times a second, drawing the newest document yields to the user's input. The empty state and
// the document list are drawn at once.
function MainContent() {
  const state = useAppState();
  const entry = useActiveEntry();
  // Only the document is deferred: a change of view ("Resmi" / "Detaylı") is drawn at once, in
  // one go, instead of in slices with a drawing of the old view between each.
  const deferredEntry = useDeferredValue(entry);
  useOpenOfficialPages(state.files);
  if (state.tabOrder.length === 0) {
    return (
      <ViewBoundary key="empty">
        <EmptyState showcase={slot(<ShowcaseCarousel />)} />
      </ViewBoundary>
    );
  }
  if (state.isListOpen) {
    return (
      <ViewBoundary key="list">
        <DocumentList />
      </ViewBoundary>
    );
  }
  return <DocumentArea entry={deferredEntry} viewMode={state.viewMode} />;
}

const DocumentArea = memo(function DocumentArea({ entry, viewMode }: MainProps) {
  const dispatch = useAppDispatch();
  const official = entry?.status === "parsed" && entry.document ? entry.xsltData : null;
  useOfficialPagePrefetch(entry?.status === "parsed" ? entry.xsltData : null);
  const shown = entry ? shownView(entry, viewMode) : null;
  const officialShown = shown === "xslt";
  const keepOfficial = useKeptOfficialView(official, officialShown);
  if (!entry || !shown) return null;
  // A parsed document with its own page has a second view to offer when one fails.
  const other: ViewMode | null = entry.status === "parsed" && entry.xsltData ? (shown === "xslt" ? "structured" : "xslt") : null;
  const action = other && {
    label: other === "xslt" ? "Resmi görünümü aç" : "Detaylı görünümü aç",
    run: () => dispatch({ type: "SET_VIEW", payload: { viewMode: other } }),
  };
  return (
    <>
      {!officialShown && (
        <ViewBoundary key={`${entry.id}:${shown}`} action={action ?? undefined}>
          <TabView entry={entry} />
        </ViewBoundary>
      )}
      {official && (officialShown || keepOfficial) && (
        // Behind "Detaylı" the official view stays laid out but hidden (not drawn, not reachable).
        <div key={`${entry.id}:official`} className={officialShown ? "official-slot" : "official-slot official-slot-kept"} inert={!officialShown}>
          <ViewBoundary action={officialShown && action ? action : undefined}>
            <OfficialView xsltData={official} active={officialShown} />
          </ViewBoundary>
        </div>
      )}
    </>
  );
});

// The official view of the document shown is kept alive behind "Detaylı": at once when it has
// been shown, else once the document has stayed shown for a moment (not for each document that a
// batch passes through), so that choosing "Resmi" shows a page already loaded and drawn. Only
// the shown document's is kept.
const KEEP_OFFICIAL_AFTER_MS = 250;
function useKeptOfficialView(official: XsltData | null, shown: boolean): boolean {
  const [kept, setKept] = useState<XsltData | null>(null);
  useEffect(() => {
    if (!official) return;
    if (shown) return setKept(official);
    const timer = setTimeout(() => setKept(official), KEEP_OFFICIAL_AFTER_MS);
    return () => clearTimeout(timer);
  }, [official, shown]);
  return official !== null && kept === official;
}

function TabView({ entry }: { entry: FileEntry }) {
  switch (entry.status) {
    case "loading":
      return (
        <div className="scroll-area">
          <LoadingSkeleton />
        </div>
      );
    case "error":
      return <ErrorView error={entry.error ?? UNKNOWN_ERROR} fileName={entry.fileName} />;
    case "parsed":
      if (!entry.document) return null;
      return <DetailedView key={entry.id} entry={entry} slots={DETAILED_SLOTS} />;
  }
}

// The window's keys and drag counter read the whole store: kept in a component of their own so
// that the layout is not drawn again for every change of it.
function WindowInput() {
  useWindowInput();
  return null;
}

export function AppLayout() {
  usePathEvents();
  return (
    <div className="app-layout">
      <WindowInput />
      <Header slot={slot(<CtaSlot location="header-bottom" />)} />
      <TabStrip />
      <main className="app-main">
        <MainContent />
      </main>
      <StatusStrip slot={slot(<CtaSlot location="status-strip" />)} />
      <PrintNotice />
      <DropOverlay />
    </div>
  );
}
