// The document parser: one path in, one parse result out: validate, then parse and stylesheet,
// in one host call when the platform offers it.
import type { CheckReport } from "../shared/types/checks";
import type { EBelgeDocument, XsltData } from "../shared/types/model";
import { failureText } from "./failureText";
import type { Platform } from "./platform";

export interface ParseResult {
  document: EBelgeDocument | null;
  xsltData: XsltData | null;
  error: string | null;
  // The document checks, when the host gave them with the document.
  checks?: CheckReport | null;
  // Or the checks to come, asked for as soon as the document was read (null when they fail).
  checksLater?: Promise<CheckReport | null>;
  // The file is a GİB envelope: it is opened as an archive is, not read as a document.
  envelope?: boolean;
}

export interface ParseOptions {
  // The document is not shown at once (a batch's later documents): its checks come with it, in
  // the same host call, instead of a second call after it.
  background?: boolean;
}

export interface DocumentParser {
  // Never fails: every failure is carried in `error`.
  parseFile(filePath: string, options?: ParseOptions): Promise<ParseResult>;
}

export const INVALID_XML = "Gecersiz XML dosyasi";

// One host call when the platform has it: the same outcomes as the three calls below.
async function readInOneCall(platform: Platform, filePath: string, background: boolean): Promise<ParseResult> {
  try {
    const reading = background ? platform.readDocument!(filePath, "in-reply") : platform.readDocument!(filePath);
    const { validation, document, document_error, xslt, checks } = await reading;
    if (validation.envelope) return { document: null, xsltData: null, error: null, envelope: true };
    if (!validation.is_valid) return { document: null, xsltData: null, error: validation.error || INVALID_XML };
    if (document_error != null || !document) throw document_error;
    if (checks) return { document, xsltData: xslt ?? null, error: null, checks };
    // Asked for in the reply and not there: the document shows without them, as when
    // check_document fails.
    if (background) return { document, xsltData: xslt ?? null, error: null };
    // Asked at once, while the host still holds what the read left for them.
    const checksLater = platform.checkDocument
      ?.call(platform, filePath)
      .then((report) => (report && typeof report.status === "string" ? report : null), () => null);
    return { document, xsltData: xslt ?? null, error: null, ...(checksLater ? { checksLater } : {}) };
  } catch (failure) {
    return { document: null, xsltData: null, error: failureText(failure) };
  }
}

export function createDocumentParser(platform: Platform): DocumentParser {
  return {
    async parseFile(filePath, options) {
      if (platform.readDocument) return readInOneCall(platform, filePath, !!options?.background);
      let document: EBelgeDocument;
      let stylesheet: Promise<XsltData | null> | null = null;
      try {
        const validation = await platform.validateXml(filePath);
        if (validation.envelope) return { document: null, xsltData: null, error: null, envelope: true };
        if (!validation.is_valid) {
          return { document: null, xsltData: null, error: validation.error || INVALID_XML };
        }
        const parsing = platform.parseEBelge(filePath);
        // The stylesheet is asked for while the document is read; the host answers both at once.
        stylesheet = Promise.resolve()
          .then(() => platform.extractXslt(filePath))
          .then((x) => x ?? null, () => null);
        document = await parsing;
      } catch (failure) {
        return { document: null, xsltData: null, error: failureText(failure) };
      }
      // A missing or broken stylesheet only means there is no official view.
      const xsltData = await stylesheet;
      return { document, xsltData, error: null };
    },
  };
}
