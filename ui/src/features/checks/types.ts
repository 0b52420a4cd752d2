export type { CheckFamily, CheckFinding, CheckReport, CheckSeverity } from "../../types/checks";
