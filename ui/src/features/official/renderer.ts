// The official pages: the host applies the document's own stylesheet (operation
// "transform_xslt", in a helper process with time and memory limits), and a page whose scripts
// draw part of it (QR codes) is settled by the host (operation "settle_page"): run once where it
// cannot reach the window, then read back with its drawings as images. The page itself never
// runs a stylesheet or the issuer's scripts.
//
// Each document's page is made once and kept while the document is open: it is started as soon
// as the document is shown (in either view), so that "Resmi" finds it ready, and a transform
// still running for a document that is no longer shown, or was closed, is cancelled on the host.
import type { XsltData } from "../../shared/types/model";
import { wrapOfficialPage } from "./pageEdits";

// Asks the host to apply `xslt` to `xml`, under `ticket` when given; resolves with the serialised
// result text and rejects with the host's failure text.
export type HostTransform = (xml: string, xslt: string, ticket?: string) => Promise<string>;
// Stops the transform running under `ticket`.
export type HostCancel = (ticket: string) => Promise<void>;
// Asks the host to run the page's scripts once and give back the markup they leave.
export type HostSettle = (html: string) => Promise<string>;

// A document's page as far as it is made: the newest page (unsettled first, then settled when
// its scripts draw), wrapped for the frame and as the host made it (the one printed), or why
// there is none. A new object on each change.
export interface PageState {
  page: string | null;
  markup: string | null;
  error: string | null;
}

export interface OfficialPages {
  // Starts making the page unless it is made or under way; its state now.
  request(data: XsltData): PageState;
  // Calls `listener` with each new state of the page; returns the unsubscribe.
  watch(data: XsltData, listener: (state: PageState) => void): () => void;
  // The document shown now (null for none): a transform still running for any other
  // document is cancelled and its page forgotten. Finished pages stay.
  focus(data: XsltData | null): void;
  // Keeps only the pages of the open documents; one still being made for a closed document is
  // cancelled.
  keepOnly(open: Iterable<XsltData>): void;
}

// Why a page could not be made: the host's text (empty when it gave none).
export class RenderError extends Error {}

// A settled page larger than this is not taken; the page without its drawings is shown.
export const MAX_SETTLED_LENGTH = 64 * 1024 * 1024;
// Finished pages kept for documents not shown, oldest dropped first.
export const KEPT_PAGES = 24;

const SCRIPT_TAG = /<script[\s>/]/i;

export function hasScripts(page: string): boolean {
  return SCRIPT_TAG.test(page);
}

function messageOf(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return "";
}

// The settled markup when the host gave a string under the cap; the page as it was otherwise
// (settling is best effort: the page shows without what its scripts draw).
export async function settled(page: string, settle: HostSettle | undefined): Promise<string> {
  if (!settle || !hasScripts(page)) return page;
  try {
    const markup: unknown = await settle(page);
    if (typeof markup === "string" && markup.length > 0 && markup.length <= MAX_SETTLED_LENGTH) return markup;
  } catch {
    // fall through: shown without the scripts' drawings
  }
  return page;
}

interface Making {
  state: PageState;
  ticket: string;
  running: boolean; // the transform has not answered yet
  listeners: Set<(state: PageState) => void>;
}

let tickets = 0;
const TICKET_PREFIX = Math.random().toString(36).slice(2, 8);

export function createOfficialPages(
  transform: (xml: string, xslt: string, ticket: string) => Promise<string>,
  cancel: HostCancel,
  settle?: HostSettle,
): OfficialPages {
  // In the order made; a Map keeps insertion order, which the oldest-first drop relies on.
  const pages = new Map<XsltData, Making>();

  const update = (making: Making, state: PageState) => {
    making.state = state;
    for (const listener of [...making.listeners]) listener(state);
  };

  const forget = (data: XsltData, making: Making) => {
    pages.delete(data);
    if (making.running) cancel(making.ticket).catch(() => {});
  };

  async function make(data: XsltData, making: Making) {
    let text: unknown;
    try {
      text = await transform(data.raw_xml, data.xslt_content, making.ticket);
    } catch (failure) {
      update(making, { page: null, markup: null, error: messageOf(failure) });
      return;
    } finally {
      making.running = false;
    }
    if (typeof text !== "string") return update(making, { page: null, markup: null, error: "" });
    update(making, { page: wrapOfficialPage(text), markup: text, error: null });
    if (!settle || !hasScripts(text)) return;
    const drawn = await settled(text, settle);
    if (drawn !== text) update(making, { page: wrapOfficialPage(drawn), markup: drawn, error: null });
  }

  const dropOldest = () => {
    let over = pages.size - KEPT_PAGES;
    for (const [data, making] of pages) {
      if (over <= 0) break;
      if (making.running || making.listeners.size > 0) continue;
      pages.delete(data);
      over--;
    }
  };

  return {
    request(data) {
      let making = pages.get(data);
      if (!making) {
        making = { state: { page: null, markup: null, error: null }, ticket: `${TICKET_PREFIX}-${++tickets}`, running: true, listeners: new Set() };
        pages.set(data, making);
        void make(data, making);
        dropOldest();
      }
      return making.state;
    },
    watch(data, listener) {
      const making = pages.get(data);
      if (!making) return () => {};
      making.listeners.add(listener);
      return () => making.listeners.delete(listener);
    },
    focus(shown) {
      for (const [data, making] of [...pages]) {
        if (data !== shown && making.running) forget(data, making);
      }
    },
    keepOnly(open) {
      const kept = new Set(open);
      for (const [data, making] of [...pages]) {
        if (!kept.has(data)) forget(data, making);
      }
    },
  };
}

// The interface's one set of pages per bridge.
const perBridge = new WeakMap<object, OfficialPages>();
export function officialPagesFor(bridge: {
  transformXslt: HostTransform;
  cancelTransform?: HostCancel;
  settlePage?: HostSettle;
}): OfficialPages {
  let pages = perBridge.get(bridge);
  if (!pages) {
    pages = createOfficialPages(
      (xml, xslt, ticket) => bridge.transformXslt(xml, xslt, ticket),
      (ticket) => (bridge.cancelTransform ? bridge.cancelTransform(ticket) : Promise.resolve()),
      bridge.settlePage ? (html) => bridge.settlePage!(html) : undefined,
    );
    perBridge.set(bridge, pages);
  }
  return pages;
}

// The official page as it is printed: the host's transform, settled when its scripts draw, and
// without the view's grey surround. Rejects with a RenderError carrying the host's text.
export async function printablePage(
  bridge: { transformXslt: HostTransform; settlePage?: HostSettle },
  xml: string,
  xslt: string,
): Promise<string> {
  let text: unknown;
  try {
    text = await bridge.transformXslt(xml, xslt);
  } catch (failure) {
    throw new RenderError(messageOf(failure));
  }
  if (typeof text !== "string") throw new RenderError("");
  return settled(text, bridge.settlePage ? (html) => bridge.settlePage!(html) : undefined);
}
