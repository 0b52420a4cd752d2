// The interface's root: header, tab strip, the main area for the active tab, status strip and
// the drop overlay. While shown it listens for path events and installs the window input.
import { useEffect } from "react";
import { DropOverlay } from "../chrome/DropOverlay";
import { Header } from "../chrome/Header";
import { StatusStrip } from "../chrome/StatusStrip";
import { TabStrip } from "../chrome/TabStrip";
import { DocumentList } from "../documents/DocumentList";
import { useWindowInput } from "../chrome/useWindowInput";
import { useActiveEntry, useAppContext } from "../store/AppProvider";
import { DetailedView } from "./detailed/DetailedView";
import { EmptyState } from "./EmptyState";
import { ErrorView } from "./ErrorView";
import { LoadingSkeleton } from "./LoadingSkeleton";
import { OfficialView } from "./official/OfficialView";
import { UNKNOWN_ERROR } from "../platform/failureText";
import "./views.css";

function usePathEvents() {
  const { dispatch, fileHandler, platform } = useAppContext();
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

function MainContent() {
  const { state } = useAppContext();
  const entry = useActiveEntry();
  if (state.tabOrder.length === 0) return <EmptyState />;
  if (state.isListOpen) return <DocumentList />;
  if (!entry) return null;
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
      if (state.viewMode === "xslt" && entry.xsltData) {
        return <OfficialView key={entry.id} xsltData={entry.xsltData} />;
      }
      return <DetailedView key={entry.id} entry={entry} />;
  }
}

export function AppLayout() {
  usePathEvents();
  useWindowInput();
  return (
    <div className="app-layout">
      <Header />
      <TabStrip />
      <main className="app-main">
        <MainContent />
      </main>
      <StatusStrip />
      <DropOverlay />
    </div>
  );
}
