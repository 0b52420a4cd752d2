// The official view: the document as its issuer laid it out, its own stylesheet applied and
// the page shown in a sandboxed frame, with search over that page.
import { useEffect, useRef, useState } from "react";
import { useAppServices } from "../../store/AppProvider";
import type { XsltData } from "../../types/model";
import { SearchBar } from "../toolbar/SearchBar";
import { ViewToolbar } from "../toolbar/ViewToolbar";
import { ensureHighlightStyles } from "./frameSearch";
import { officialRendererFor } from "./renderer";
import { useFrameSearch } from "./useFrameSearch";
import "./official.css";

const RENDER_FAILED = "XSLT dönüsümü basarisiz oldu";

// Ctrl/Cmd+F with the focus inside the frame opens our search bar, not the web view's own.
// Web views that keep key events from reaching a script-less frame get the same from the
// platform layer, which sends "open-search" itself.
function catchFindKey(page: Document) {
  page.addEventListener("keydown", (e) => {
    if ((e.ctrlKey || e.metaKey) && e.key === "f") {
      e.preventDefault();
      e.stopPropagation();
      document.dispatchEvent(new Event("open-search"));
    }
  });
}

function usePage(rawXml: string, xsltContent: string) {
  const { platform } = useAppServices();
  const renderer = officialRendererFor(platform);
  const [pageUrl, setPageUrl] = useState<string | null>(null);
  const [renderError, setRenderError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    let held: string | null = null;
    renderer.renderToBlob(rawXml, xsltContent).then(
      (url) => {
        if (!current) return renderer.revokeBlob(url);
        held = url;
        setPageUrl(url);
        setRenderError(null);
      },
      (failure: unknown) => {
        if (!current) return;
        setPageUrl(null);
        setRenderError((failure instanceof Error && failure.message) || RENDER_FAILED);
      },
    );
    // One address at a time: released when the inputs change and when the view goes away.
    return () => {
      current = false;
      if (held) renderer.revokeBlob(held);
    };
  }, [renderer, rawXml, xsltContent]);

  return { pageUrl, renderError };
}

export function OfficialView({ xsltData }: { xsltData: XsltData }) {
  const { pageUrl, renderError } = usePage(xsltData.raw_xml, xsltData.xslt_content);
  const frame = useRef<HTMLIFrameElement>(null);
  const search = useFrameSearch(frame);

  const onFrameLoad = () => {
    const page = frame.current?.contentDocument;
    if (!page) return;
    ensureHighlightStyles(page);
    catchFindKey(page);
    search.searchNewPage();
  };

  return (
    <div className="official-view">
      <SearchBar
        isOpen={search.isOpen}
        query={search.query}
        totalMatches={search.totalMatches}
        currentIndex={search.currentIndex}
        onQueryChange={search.onQueryChange}
        onNext={search.onNext}
        onPrev={search.onPrev}
        onClose={search.onClose}
      />
      {renderError !== null ? (
        <div className="official-failed">
          <div className="official-column">
            <ViewToolbar onSearch={search.open} />
          </div>
          <div className="official-error" role="alert">
            <p className="official-error-message">{renderError}</p>
            <p className="official-error-hint">Detayli gorünüme gecmeyi deneyin</p>
          </div>
        </div>
      ) : (
        <div className="scroll-area official-scroll">
          <div className="official-column">
            <ViewToolbar onSearch={search.open} />
            <div className="official-card">
              <div className="official-band" />
              {pageUrl ? (
                <iframe
                  ref={frame}
                  className="official-frame"
                  title="e-Belge Resmi Görünüm"
                  src={pageUrl}
                  sandbox="allow-same-origin"
                  onLoad={onFrameLoad}
                />
              ) : (
                <div className="official-frame" aria-busy="true" />
              )}
            </div>
            <p className="official-caption mono">Resmi Görünüm · UBL-TR 2.1</p>
          </div>
        </div>
      )}
    </div>
  );
}
