// The document checks ("Denetim"): the record's types, the detailed view's card and the toolbar's badge.
export type { CheckFinding, CheckReport, CheckSeverity, CheckFamily } from "./types";
export { ChecksCard, type ChecksCardProps } from "./ChecksCard";
export { ChecksBadge } from "./ChecksBadge";
export { ChecksMark } from "./ChecksMark";
export { badgeText, shortText, sortKey, groupBySeverity } from "./summary";
