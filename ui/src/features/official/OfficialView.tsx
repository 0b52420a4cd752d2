// The official view: the document as its issuer laid it out, its own stylesheet applied and
// the page shown in a sandboxed frame, with search over that page.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useActiveEntry, useAppDispatch, useAppServices } from "../../shared/store/AppProvider";
import { LayoutMark, useLayoutCheck } from "../layout-check";
import type { XsltData } from "../../shared/types/model";
import { PRINT_REQUEST, SAVE_PDF_REQUEST } from "../print";
import { SearchBar } from "../search";
import { ViewToolbar } from "../toolbar";
import { ensureHighlightStyles } from "./frameSearch";
import { officialPagesFor, type PageState } from "./renderer";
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

// The document's page from the pages kept per document (made at once when not there yet), as
// an in-memory address for the frame. Layout effects, so that a page already made is in the
// frame in the view's first drawing.
function usePage(xsltData: XsltData) {
  const { platform } = useAppServices();
  const pages = officialPagesFor(platform);
  const [made, setMade] = useState<PageState>(() => pages.request(xsltData));
  const [pageUrl, setPageUrl] = useState<string | null>(null);

  useLayoutEffect(() => {
    setMade(pages.request(xsltData));
    return pages.watch(xsltData, setMade);
  }, [pages, xsltData]);

  // One address at a time: released when the page changes and when the view goes away.
  const page = made.page;
  useLayoutEffect(() => {
    if (page === null) {
      setPageUrl(null);
      return;
    }
    const url = URL.createObjectURL(new Blob([page], { type: "text/html;charset=utf-8" }));
    setPageUrl(url);
    return () => URL.revokeObjectURL(url);
  }, [page]);

  const renderError = made.error === null ? null : made.error || RENDER_FAILED;
  // The markup shown, for printing: the issuer's page alone, without the view's centring.
  return { pageUrl: page === null ? null : pageUrl, pageText: made.markup, renderError };
}

// The page shown, checked against the document's data: the toolbar's mark when they disagree,
// and the findings in the document's checks ("Denetim": card, badge, tab and list).
function useOfficialMark(active: boolean, page: string | null) {
  const { platform } = useAppServices();
  const dispatch = useAppDispatch();
  const entry = useActiveEntry();
  const check = useMemo(() => (platform.checkLayout ? platform.checkLayout.bind(platform) : undefined), [platform]);
  const report = useLayoutCheck(check, active && entry ? entry.filePath : null, page);
  const id = entry?.id;
  useEffect(() => {
    if (report && id) dispatch({ type: "LAYOUT_CHECKED", payload: { id, findings: report.findings } });
  }, [report, id, dispatch]);
  const signature = entry?.signature.phase === "done" ? entry.signature.verdict.status : null;
  return <LayoutMark report={report} signatureStatus={signature} />;
}

// A page larger than this is loaded into a hidden frame only after it has been shown: laying out
// a page of many thousand lines would hold up the window while the user works in "Detaylı".
export const AHEAD_PAGE_LIMIT = 1 << 20;

// `active` false: the view is kept behind "Detaylı" so that "Resmi" shows a page already loaded
// and laid out. Kept, it holds the frame alone (no toolbar, search or print actions, nothing while
// the page is being made or when it failed), and the layout keeps it hidden.
export function OfficialView({ xsltData, active = true }: { xsltData: XsltData; active?: boolean }) {
  const { pageUrl, pageText, renderError } = usePage(xsltData);
  const [shownOnce, setShownOnce] = useState(active);
  if (active && !shownOnce) setShownOnce(true);
  const frame = useRef<HTMLIFrameElement>(null);
  const search = useFrameSearch(frame, active);
  const print = useMemo(() => ({ kind: "page" as const, html: renderError === null ? pageText : null }), [pageText, renderError]);
  const mark = useOfficialMark(active, renderError === null ? pageText : null);

  const onFrameLoad = () => {
    const page = frame.current?.contentDocument;
    if (!page) return;
    ensureHighlightStyles(page);
    catchWindowKeys(page);
    search.searchNewPage();
  };

  if (!active && (renderError !== null || !pageUrl || (!shownOnce && (pageText?.length ?? 0) > AHEAD_PAGE_LIMIT))) return null;
  return (
    <div className="official-view">
      {active && <SearchBar search={search} />}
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
            {active && <ViewToolbar onSearch={search.open} print={print} mark={mark} />}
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
