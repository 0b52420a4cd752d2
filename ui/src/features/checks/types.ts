export type { CheckFamily, CheckFinding, CheckReport, CheckSeverity } from "../../shared/types/checks";
