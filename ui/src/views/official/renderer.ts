// The official-view renderer: applies a document's own stylesheet and makes the result an
// in-memory page. The web view's XSLT processor does the transform where there is one;
// where the engine has dropped it, the host does (operation "transform_xslt").
import { wrapOfficialPage } from "./pageEdits";

const XHTML_NS = "http://www.w3.org/1999/xhtml";

// Asks the host to apply `xslt` to `xml`; resolves with the serialised result text and
// rejects with the host's failure text.
export type HostTransform = (xml: string, xslt: string) => Promise<string>;

export interface OfficialRenderer {
  // Resolves with a temporary page address; rejects with an Error whose message says why
  // (an empty message when the engine gave none).
  renderToBlob(xml: string, xslt: string): Promise<string>;
  revokeBlob(address: string): void;
}

export class RenderError extends Error {}

// The parser reports a failure as a "parsererror" element in the XHTML namespace; an
// element of that name in the document's own namespaces is just content.
function parseOrFail(text: string, prefix: string): Document {
  const doc = new DOMParser().parseFromString(text, "application/xml");
  const error = doc.getElementsByTagNameNS(XHTML_NS, "parsererror")[0];
  if (error) throw new RenderError(prefix + (error.textContent ?? ""));
  return doc;
}

function transformInPage(xmlDoc: Document, xsltDoc: Document): string {
  const processor = new XSLTProcessor();
  processor.importStylesheet(xsltDoc);
  const result = processor.transformToDocument(xmlDoc) as Document | null;
  if (!result) throw new RenderError("");
  return new XMLSerializer().serializeToString(result);
}

function hasXsltProcessor(): boolean {
  return typeof XSLTProcessor !== "undefined";
}

function messageOf(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return "";
}

export function createOfficialRenderer(hostTransform: HostTransform): OfficialRenderer {
  return {
    async renderToBlob(xml, xslt) {
      const xmlDoc = parseOrFail(xml, "XML ayristirma hatasi: ");
      const xsltDoc = parseOrFail(xslt, "XSLT ayristirma hatasi: ");
      let page: unknown;
      try {
        page = hasXsltProcessor() ? transformInPage(xmlDoc, xsltDoc) : await hostTransform(xml, xslt);
      } catch (failure) {
        throw failure instanceof RenderError ? failure : new RenderError(messageOf(failure));
      }
      if (typeof page !== "string") throw new RenderError("");
      const blob = new Blob([wrapOfficialPage(page)], { type: "text/html;charset=utf-8" });
      return URL.createObjectURL(blob);
    },
    revokeBlob(address) {
      URL.revokeObjectURL(address);
    },
  };
}

// The interface's one renderer, asking the host through the given bridge when it must.
const renderers = new WeakMap<object, OfficialRenderer>();
export function officialRendererFor(bridge: { transformXslt: HostTransform }): OfficialRenderer {
  let renderer = renderers.get(bridge);
  if (!renderer) {
    renderer = createOfficialRenderer((xml, xslt) => bridge.transformXslt(xml, xslt));
    renderers.set(bridge, renderer);
  }
  return renderer;
}
