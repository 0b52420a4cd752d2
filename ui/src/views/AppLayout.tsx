// The interface's root: header, tab strip, the main area for the active tab, status strip and
// the drop overlay. While shown it listens for path events and installs the window input.
import { memo, useDeferredValue, useEffect, useMemo } from "react";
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
import type { FileEntry, ViewMode } from "../store/types";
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

interface MainProps {
  empty: boolean;
  listOpen: boolean;
  entry: FileEntry | null;
  viewMode: ViewMode;
}

// The main area is drawn from a deferred copy of what it shows: while a batch switches the active
// tab many times a second, drawing the newest document yields to the user's input.
const MainArea = memo(function MainArea({ empty, listOpen, entry, viewMode }: MainProps) {
  if (empty) return <EmptyState />;
  if (listOpen) return <DocumentList />;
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
      if (viewMode === "xslt" && entry.xsltData) {
        return <OfficialView key={entry.id} xsltData={entry.xsltData} />;
      }
      return <DetailedView key={entry.id} entry={entry} />;
  }
});

function MainContent() {
  const { state } = useAppContext();
  const entry = useActiveEntry();
  const shown = useDeferredValue(
    useMemo(
      () => ({ empty: state.tabOrder.length === 0, listOpen: state.isListOpen, entry, viewMode: state.viewMode }),
      [state.tabOrder.length === 0, state.isListOpen, entry, state.viewMode],
    ),
  );
  return <MainArea {...shown} />;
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
