// The official-view renderer: the host applies the document's own stylesheet (operation
// "transform_xslt", in a helper process with time and memory limits), and a page whose
// scripts draw part of it (QR codes) is settled by the host (operation "settle_page"): run once
// where it cannot reach the window, then read back with its drawings as images. The result
// becomes an in-memory page for the script-less frame. The page itself never runs a
// stylesheet or the issuer's scripts.
import { wrapOfficialPage } from "./pageEdits";

// Asks the host to apply `xslt` to `xml`; resolves with the serialised result text and
// rejects with the host's failure text.
export type HostTransform = (xml: string, xslt: string) => Promise<string>;
// Asks the host to run the page's scripts once and give back the markup they leave.
export type HostSettle = (html: string) => Promise<string>;

// Takes a page address for the view, with the page's markup as the host made it (the one
// printed); false when the view is gone (the address is then let go and no further page is made).
export type ShowPage = (address: string, page: string) => boolean;

export interface OfficialRenderer {
  // Shows the transformed page as soon as it is made, then, when its scripts draw, the settled
  // page in its place. Rejects with an Error whose message says why the page could not be made
  // (an empty message when the host gave none).
  render(xml: string, xslt: string, show: ShowPage): Promise<void>;
  revokeBlob(address: string): void;
}

export class RenderError extends Error {}

// A settled page larger than this is not taken; the page without its drawings is shown.
export const MAX_SETTLED_LENGTH = 64 * 1024 * 1024;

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

export function createOfficialRenderer(hostTransform: HostTransform, hostSettle?: HostSettle): OfficialRenderer {
  const address = (page: string) => URL.createObjectURL(new Blob([wrapOfficialPage(page)], { type: "text/html;charset=utf-8" }));
  const offer = (page: string, show: ShowPage) => {
    const url = address(page);
    if (show(url, page)) return true;
    URL.revokeObjectURL(url);
    return false;
  };
  return {
    async render(xml, xslt, show) {
      let text: unknown;
      try {
        text = await hostTransform(xml, xslt);
      } catch (failure) {
        throw new RenderError(messageOf(failure));
      }
      if (typeof text !== "string") throw new RenderError("");
      if (!offer(text, show) || !hostSettle || !hasScripts(text)) return;
      const drawn = await settled(text, hostSettle);
      if (drawn !== text) offer(drawn, show);
    },
    revokeBlob(url) {
      URL.revokeObjectURL(url);
    },
  };
}

// The interface's one renderer per bridge.
const renderers = new WeakMap<object, OfficialRenderer>();
export function officialRendererFor(bridge: { transformXslt: HostTransform; settlePage?: HostSettle }): OfficialRenderer {
  let renderer = renderers.get(bridge);
  if (!renderer) {
    renderer = createOfficialRenderer(
      (xml, xslt) => bridge.transformXslt(xml, xslt),
      bridge.settlePage ? (html) => bridge.settlePage!(html) : undefined,
    );
    renderers.set(bridge, renderer);
  }
  return renderer;
}

// The official page as it is printed: the host's transform, settled when its scripts draw, and
// without the view's grey surround. Rejects with a RenderError as render() does.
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
