// Words and order for the checks: the badge's text, the severities' titles, the grouping.
import type { CheckFinding, CheckReport, CheckSeverity } from "./types";

export const SEVERITY_ORDER: CheckSeverity[] = ["error", "warning", "info"];

export const SEVERITY_TITLE: Record<CheckSeverity, string> = {
  error: "Hatalar",
  warning: "Uyarılar",
  info: "Bilgiler",
};

const FAMILY_TITLE: Record<CheckFinding["family"], string> = {
  gib: "GİB kuralı",
  arithmetic: "Hesap",
  identity: "Kimlik",
  layout: "Görünüm",
};

export function familyTitle(finding: CheckFinding): string {
  return FAMILY_TITLE[finding.family] ?? finding.family;
}

// "Denetim: 2 hata, 1 uyarı" or "Denetim temiz"; notes alone leave a document clean.
export function badgeText(report: CheckReport): string {
  const parts: string[] = [];
  if (report.counts.errors > 0) parts.push(`${report.counts.errors} hata`);
  if (report.counts.warnings > 0) parts.push(`${report.counts.warnings} uyarı`);
  return parts.length === 0 ? "Denetim temiz" : `Denetim: ${parts.join(", ")}`;
}

// The short word for lists and tabs: "2 hata", "1 uyarı", "Temiz".
export function shortText(report: CheckReport): string {
  if (report.counts.errors > 0) return `${report.counts.errors} hata`;
  if (report.counts.warnings > 0) return `${report.counts.warnings} uyarı`;
  return "Temiz";
}

// A number for sorting: errors first, then warnings, then clean.
export function sortKey(report: CheckReport | null | undefined): number {
  if (!report) return -1;
  return report.counts.errors * 1_000_000 + report.counts.warnings;
}

export function groupBySeverity(findings: CheckFinding[]): Array<{ severity: CheckSeverity; findings: CheckFinding[] }> {
  return SEVERITY_ORDER.map((severity) => ({ severity, findings: findings.filter((f) => f.severity === severity) })).filter(
    (group) => group.findings.length > 0,
  );
}
