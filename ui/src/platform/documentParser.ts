// The document parser: one path in, one parse result out, by validate -> parse -> stylesheet.
import type { EBelgeDocument, XsltData } from "../types/model";
import { failureText } from "./failureText";
import type { Platform } from "./platform";

export interface ParseResult {
  document: EBelgeDocument | null;
  xsltData: XsltData | null;
  error: string | null;
}

export interface DocumentParser {
  // Never fails: every failure is carried in `error`.
  parseFile(filePath: string): Promise<ParseResult>;
}

export const INVALID_XML = "Gecersiz XML dosyasi";

export function createDocumentParser(platform: Platform): DocumentParser {
  return {
    async parseFile(filePath) {
      let document: EBelgeDocument;
      try {
        const validation = await platform.validateXml(filePath);
        if (!validation.is_valid) {
          return { document: null, xsltData: null, error: validation.error || INVALID_XML };
        }
        document = await platform.parseEBelge(filePath);
      } catch (failure) {
        return { document: null, xsltData: null, error: failureText(failure) };
      }
      let xsltData: XsltData | null = null;
      try {
        xsltData = (await platform.extractXslt(filePath)) ?? null;
      } catch {
        // A missing or broken stylesheet only means there is no official view.
      }
      return { document, xsltData, error: null };
    },
  };
}
