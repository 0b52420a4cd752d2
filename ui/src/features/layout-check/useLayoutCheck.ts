// Checks the official page the user sees against the document's data, once per page made: the
// page as the host made it first, then settled (with its QR codes drawn). A report that comes
// back for a page no longer shown is dropped.
import { useEffect, useState } from "react";
import type { CheckLayout, LayoutReport } from "../../shared/types/layout";

// Reports kept for the pages checked last, so that coming back to a tab shows its mark at once.
const KEPT = 32;
const reports = new Map<string, LayoutReport>();

function keep(key: string, report: LayoutReport) {
  reports.delete(key);
  reports.set(key, report);
  while (reports.size > KEPT) reports.delete(reports.keys().next().value as string);
}

function keyOf(filePath: string, page: string): string {
  return `${filePath}\u0000${page.length}\u0000${page.slice(-256)}\u0000${page.slice(0, 256)}`;
}

export function useLayoutCheck(check: CheckLayout | undefined, filePath: string | null, page: string | null): LayoutReport | null {
  const key = check && filePath && page ? keyOf(filePath, page) : null;
  const [report, setReport] = useState<{ key: string; report: LayoutReport } | null>(null);

  useEffect(() => {
    if (!key || !check || !filePath || !page) return;
    const known = reports.get(key);
    if (known) {
      setReport({ key, report: known });
      return;
    }
    let current = true;
    check(filePath, page).then(
      (made) => {
        keep(key, made);
        if (current) setReport({ key, report: made });
      },
      () => {
        // A page the host could not check shows no mark; the checks' list says why.
      },
    );
    return () => {
      current = false;
    };
  }, [key, check, filePath, page]);

  if (!key) return null;
  if (report?.key === key) return report.report;
  // While the settled page is being checked, the report of the same document's first page stays.
  return report && filePath && report.key.startsWith(`${filePath}\u0000`) ? report.report : (reports.get(key) ?? null);
}
