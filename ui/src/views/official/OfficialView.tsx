// The official view: the document as its issuer laid it out, its own stylesheet applied and
// the page shown in a sandboxed frame, with search over that page.
import { useEffect, useMemo, useRef, useState } from "react";
import { useAppServices } from "../../store/AppProvider";
import type { XsltData } from "../../types/model";
import { PRINT_REQUEST, SAVE_PDF_REQUEST } from "../print/usePrintActions";
import { SearchBar } from "../toolbar/SearchBar";
import { ViewToolbar } from "../toolbar/ViewToolbar";
import { ensureHighlightStyles } from "./frameSearch";
import { officialRendererFor } from "./renderer";
import { useFrameSearch } from "./useFrameSearch";
import "./official.css";

const RENDER_FAILED = "XSLT dönüsümü basarisiz oldu";

// The host names the limit a stylesheet ran into; the view says it in a few Turkish words and
// keeps the host's text beneath.
const LIMIT_MESSAGES: [RegExp, string][] = [
  [/CPU time limit/, "Sayfa hazırlanırken süre sınırı aşıldı."],
  [/memory limit/, "Sayfa hazırlanırken bellek sınırı aşıldı."],
  [/output limit/, "Sayfa boyut sınırını aştı."],
];

export function limitMessage(failure: string): string | null {
  for (const [pattern, message] of LIMIT_MESSAGES) if (pattern.test(failure)) return message;
  return null;
}

// The window's keys that must work with the focus inside the frame: Ctrl/Cmd+F opens our search
// bar (not the web view's own), Ctrl+P prints and Ctrl+Shift+S saves a PDF. Web views that keep
// key events from reaching a script-less frame get the same from the platform layer, which sends
// the events itself.
export function frameKeyEvent(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">): string | null {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  if (e.key === "f" && !e.shiftKey) return "open-search";
  if (e.key === "p" && !e.shiftKey) return PRINT_REQUEST;
  if ((e.key === "S" || e.key === "s") && e.shiftKey) return SAVE_PDF_REQUEST;
  return null;
}

function catchWindowKeys(page: Document) {
  page.addEventListener("keydown", (e) => {
    const event = frameKeyEvent(e);
    if (!event) return;
    e.preventDefault();
    e.stopPropagation();
    document.dispatchEvent(new Event(event));
  });
}

function usePage(rawXml: string, xsltContent: string) {
  const { platform } = useAppServices();
  const renderer = officialRendererFor(platform);
  const [pageUrl, setPageUrl] = useState<string | null>(null);
  // The markup shown, for printing: the issuer's page alone, without the view's centring.
  const [pageText, setPageText] = useState<string | null>(null);
  const [renderError, setRenderError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    let held: string | null = null;
    const show = (url: string, page: string) => {
      if (!current) return false;
      const before = held;
      held = url;
      setPageUrl(url);
      setPageText(page);
      setRenderError(null);
      if (before) renderer.revokeBlob(before);
      return true;
    };
    renderer.render(rawXml, xsltContent, show).catch((failure: unknown) => {
      if (!current) return;
      setPageUrl(null);
      setPageText(null);
      setRenderError((failure instanceof Error && failure.message) || RENDER_FAILED);
    });
    // One address at a time: released when the inputs change and when the view goes away.
    return () => {
      current = false;
      if (held) renderer.revokeBlob(held);
    };
  }, [renderer, rawXml, xsltContent]);

  return { pageUrl, pageText, renderError };
}

export function OfficialView({ xsltData }: { xsltData: XsltData }) {
  const { pageUrl, pageText, renderError } = usePage(xsltData.raw_xml, xsltData.xslt_content);
  const frame = useRef<HTMLIFrameElement>(null);
  const search = useFrameSearch(frame);
  const print = useMemo(() => ({ kind: "page" as const, html: renderError === null ? pageText : null }), [pageText, renderError]);

  const onFrameLoad = () => {
    const page = frame.current?.contentDocument;
    if (!page) return;
    ensureHighlightStyles(page);
    catchWindowKeys(page);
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
            <ViewToolbar onSearch={search.open} print={print} />
          </div>
          <div className="official-error" role="alert">
            <p className="official-error-message">{limitMessage(renderError) ?? renderError}</p>
            {limitMessage(renderError) !== null && <p className="official-error-detail mono">{renderError}</p>}
            <p className="official-error-hint">Detayli gorünüme gecmeyi deneyin</p>
          </div>
        </div>
      ) : (
        <div className="scroll-area official-scroll">
          <div className="official-column">
            <ViewToolbar onSearch={search.open} print={print} />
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
                <div className="official-frame official-loading" aria-busy="true">
                  <span className="official-loading-text">Resmi görünüm hazırlanıyor…</span>
                </div>
              )}
            </div>
            <p className="official-caption mono">Resmi Görünüm · UBL-TR 2.1</p>
          </div>
        </div>
      )}
    </div>
  );
}
