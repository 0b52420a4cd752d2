// The host's `check_layout` record: the official page (its QR codes and its text) against the
// document's data. Findings share the document checks' shape, family "layout".
import type { CheckFinding, CheckSeverity } from "./checks";

export type FindingSeverity = CheckSeverity;
export type Finding = CheckFinding;

export interface LayoutReport {
  status: "ok" | "warnings" | "errors";
  qr: string[];
  findings: Finding[];
}

// Asks the host to compare the settled page with the document in `filePath`.
export type CheckLayout = (filePath: string, page: string) => Promise<LayoutReport>;
