// What the official toolbar says about a layout report: nothing when the page agrees with the
// data, a red mark when it shows a value the data contradicts, an amber one when it shows
// something the data does not hold (an IBAN from the template) or leaves out what it should show.
import type { Finding, LayoutReport } from "../../shared/types/layout";

export type LayoutMarkLevel = "error" | "warning";

export interface LayoutVerdict {
  level: LayoutMarkLevel;
  label: string;
  findings: Finding[]; // errors first, then warnings; infos are left to the checks' list
}

export function layoutVerdict(report: LayoutReport | null): LayoutVerdict | null {
  if (!report) return null;
  const errors = report.findings.filter((f) => f.severity === "error");
  const warnings = report.findings.filter((f) => f.severity === "warning");
  if (errors.length > 0) return { level: "error", label: "Sayfa veriyle uyuşmuyor", findings: [...errors, ...warnings] };
  if (warnings.length > 0) return { level: "warning", label: "Sayfada veride olmayan bilgi", findings: warnings };
  return null;
}
