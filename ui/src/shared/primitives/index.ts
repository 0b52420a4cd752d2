export { Badge } from "./Badge";
export type { BadgeProps, BadgeVariant } from "./Badge";
export { SectionCard } from "./SectionCard";
export type { SectionCardProps } from "./SectionCard";
