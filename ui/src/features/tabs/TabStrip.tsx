// The tab strip: one tab per open file, in tab order. Only the tabs in view are drawn; each tab's
// width is known from its texts as drawn, so the strip can place them without laying them out.
// Beside the tabs: scroll buttons, the list of all tabs, the batch progress and the document list's button.
import { memo, useEffect, useMemo, useRef, useState, type WheelEvent } from "react";
import { useAppDispatch, useAppState } from "../../shared/store/AppProvider";
import type { Dispatch, FileEntry } from "../../shared/store/types";
import { ChevronLeftIcon, ChevronRightIcon, CloseIcon, ListIcon } from "../../shared/theme/icons";
import { layout, offsetRange, useElementSize } from "../../shared/primitives/virtualWindow";
import { fitTitle, tabAmount, tabDotColour, tabTitle, tabTooltip, type MeasureText } from "./tabText";
import { BatchProgressIndicator } from "./BatchProgress";
import { TabMenu } from "./TabMenu";
export { tabAmount, tabDotColour, tabTitle };
import { ChecksMark } from "../checks";
import { SignatureSeal } from "../signature";
import "./tabs.css";

// The texts of a tab are measured as drawn: in the font the page gives the tab's title and
// amount, read once from hidden elements styled as the tab's own, through a canvas. Where there
// is no canvas (jsdom), an estimate per character stands in.
interface TabMeasures {
  title: MeasureText;
  amount: MeasureText;
}
let measures: TabMeasures | null = null;
const ESTIMATE: TabMeasures = { title: (t) => t.length * 7.3, amount: (t) => t.length * 6.7 };

function canvasMeasure(font: string): MeasureText | null {
  const context = document.createElement("canvas").getContext("2d");
  if (!context) return null;
  context.font = font;
  const widths = new Map<string, number>();
  return (text) => {
    let width = widths.get(text);
    if (width === undefined) {
      if (widths.size > 4096) widths.clear();
      width = context.measureText(text).width;
      widths.set(text, width);
    }
    return width;
  };
}

function tabMeasures(): TabMeasures {
  if (measures) return measures;
  const jsdom = typeof navigator !== "undefined" && /jsdom/i.test(navigator.userAgent);
  if (jsdom || typeof document === "undefined" || !document.body) return ESTIMATE;
  const probe = document.createElement("div");
  probe.className = "tab-item";
  probe.style.cssText = "position:absolute;visibility:hidden;left:-9999px;top:0";
  probe.innerHTML = '<span class="tab-title mono">0</span><span class="tab-amount mono tabular">0</span>';
  document.body.appendChild(probe);
  const fonts = [...probe.children].map((el) => {
    const style = getComputedStyle(el);
    return `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  });
  probe.remove();
  const [title, amount] = fonts.map((font) => canvasMeasure(font));
  if (title && amount) measures = { title, amount };
  return measures ?? ESTIMATE;
}

// The longest title a tab gives room to; longer ones are cut in the middle.
const TITLE_MAX = 160;
// padding 2 × 12, dot 7, the gaps of 8 beside the title, close button 16, right border 1, and a
// little slack for rounding.
const TAB_FRAME = 24 + 7 + 8 + 8 + 16 + 1 + 2;
// The signature seal and its gap.
const SEAL = 12 + 8;

// The checks' mark and its gap.
const CHECKS_MARK = 14 + 8;

const hasChecksMark = (entry: FileEntry) => entry.status === "parsed" && !!entry.checks && entry.checks.status !== "ok";
const hasSeal = (entry: FileEntry) => entry.status === "parsed" && !!entry.signature && entry.signature.phase !== "pending";

// The title as the tab shows it: whole, or cut in the middle to fit.
export function shownTitle(entry: FileEntry): string {
  return fitTitle(tabTitle(entry), TITLE_MAX, tabMeasures().title);
}

export function tabWidth(entry: FileEntry): number {
  const m = tabMeasures();
  const title = Math.ceil(m.title(shownTitle(entry)));
  const amount = tabAmount(entry);
  return TAB_FRAME + title + (hasSeal(entry) ? SEAL : 0) + (hasChecksMark(entry) ? CHECKS_MARK : 0) + (amount ? 8 + Math.ceil(m.amount(amount)) : 0);
}

interface TabItemProps {
  entry: FileEntry;
  active: boolean;
  dispatch: Dispatch;
  left?: number;
  width?: number;
}

// Drawn again only when its own entry, its activity or its place changes.
export const TabItem = memo(function TabItem({ entry, active, dispatch, left, width }: TabItemProps) {
  const { id } = entry;
  const amount = tabAmount(entry);
  return (
    <div
      role="tab"
      aria-selected={active}
      data-status={entry.status}
      data-id={id}
      className={`tab-item${active ? " is-active" : ""}`}
      style={left === undefined ? undefined : { left, width }}
      onClick={() => dispatch({ type: "SET_ACTIVE_TAB", payload: { id } })}
      title={tabTooltip(entry)}
    >
      <span className="tab-dot" style={{ background: tabDotColour(entry) }} />
      <span className="tab-title mono">{shownTitle(entry)}</span>
      {hasSeal(entry) && entry.signature && <SignatureSeal check={entry.signature} />}
      {entry.status === "parsed" && <ChecksMark report={entry.checks} />}
      {amount && <span className="tab-amount mono tabular">{amount}</span>}
      <button
        type="button"
        className="tab-close"
        title="Sekmeyi kapat"
        aria-label="Sekmeyi kapat"
        onClick={(e) => {
          e.stopPropagation();
          dispatch({ type: "CLOSE_TAB", payload: { id } });
        }}
      >
        <CloseIcon size={12} />
      </button>
    </div>
  );
});

// The strip scrolls by its own offset (a transform), never by reading the page's layout, so
// updates during a batch cost no forced layout.
function VirtualTabs() {
  const state = useAppState();
  const dispatch = useAppDispatch();
  const { files, tabOrder, activeTabId } = state;
  const viewport = useRef<HTMLDivElement>(null);
  const size = useElementSize(viewport, "x");
  const [wanted, setScroll] = useState(0);

  // Widths are cached per entry object: an unchanged entry keeps its width.
  const widthCache = useRef(new WeakMap<FileEntry, number>());
  const { offsets, sizes, total } = useMemo(() => {
    const sizes = tabOrder.map((id) => {
      const entry = files[id];
      if (!entry) return 0;
      let w = widthCache.current.get(entry);
      if (w === undefined) {
        w = tabWidth(entry);
        widthCache.current.set(entry, w);
      }
      return w;
    });
    return { ...layout(sizes), sizes };
  }, [files, tabOrder]);
  const maxScroll = Math.max(0, total - size);
  const scroll = Math.min(Math.max(0, wanted), maxScroll);

  // The active tab is kept in view, also when it grows as its document arrives.
  const activeIndex = activeTabId ? tabOrder.indexOf(activeTabId) : -1;
  const activeLeft = activeIndex >= 0 ? offsets[activeIndex] : -1;
  const activeWidth = activeIndex >= 0 ? sizes[activeIndex] : 0;
  useEffect(() => {
    if (activeLeft < 0) return;
    setScroll((s) => {
      if (activeLeft < s) return activeLeft;
      if (activeLeft + activeWidth > s + size) return activeLeft + activeWidth - size;
      return s;
    });
  }, [activeLeft, activeWidth, size]);

  const range = offsetRange(offsets, scroll, size);
  const scrollBy = (direction: number) => setScroll(scroll + direction * Math.max(120, Math.round(size * 0.8)));
  const onWheel = (e: WheelEvent<HTMLDivElement>) => {
    const delta = Math.abs(e.deltaX) > Math.abs(e.deltaY) ? e.deltaX : e.deltaY;
    if (delta) setScroll(scroll + delta);
  };
  const overflowing = total > size;

  const items = [];
  for (let i = range.start; i < range.end; i++) {
    const entry = files[tabOrder[i]];
    if (!entry) continue;
    items.push(
      <TabItem key={entry.id} entry={entry} active={entry.id === activeTabId} dispatch={dispatch}
        left={offsets[i]} width={sizes[i]} />,
    );
  }
  return (
    <>
      {overflowing && (
        <button type="button" className="tab-strip-button" title="Sola kaydır" aria-label="Sola kaydır"
          disabled={scroll <= 0} onClick={() => scrollBy(-1)}>
          <ChevronLeftIcon size={14} />
        </button>
      )}
      <div className="tab-scroller" ref={viewport} role="tablist" aria-label="Sekmeler" onWheel={onWheel}>
        <div className="tab-track" style={{ width: total, transform: `translateX(${-scroll}px)` }}>{items}</div>
      </div>
      {overflowing && (
        <button type="button" className="tab-strip-button" title="Sağa kaydır" aria-label="Sağa kaydır"
          disabled={scroll >= maxScroll} onClick={() => scrollBy(1)}>
          <ChevronRightIcon size={14} />
        </button>
      )}
    </>
  );
}

export function DocumentListButton() {
  const state = useAppState();
  const dispatch = useAppDispatch();
  const count = state.tabOrder.length;
  return (
    <button
      type="button"
      className={`tab-strip-list${state.isListOpen ? " is-open" : ""}`}
      aria-pressed={state.isListOpen}
      title="Belgeler (Ctrl+L)"
      onClick={() => dispatch({ type: "SET_LIST_OPEN", payload: { isListOpen: !state.isListOpen } })}
    >
      <ListIcon size={14} />
      Belgeler
      <span className="tab-strip-count mono tabular">{count}</span>
    </button>
  );
}

export function TabStrip() {
  const state = useAppState();
  if (state.tabOrder.length === 0) return null;
  return (
    <div className="tab-strip no-select">
      <VirtualTabs />
      <div className="tab-strip-end">
        <BatchProgressIndicator />
        <TabMenu />
        <DocumentListButton />
      </div>
    </div>
  );
}
