// The host's document checks record (`check_document`, and `read_document`'s "checks").
export type CheckSeverity = "error" | "warning" | "info";
export type CheckFamily = "gib" | "arithmetic" | "identity" | "layout";

export interface CheckFinding {
  rule: string;
  family: CheckFamily;
  severity: CheckSeverity;
  message: string;
  text: string;
  where: { path: string; line: number | null };
  declared: string | null;
  computed: string | null;
}

export interface CheckReport {
  status: "ok" | "warnings" | "errors";
  rules: { name: string; release: string };
  counts: { errors: number; warnings: number; infos: number };
  findings: CheckFinding[];
}
