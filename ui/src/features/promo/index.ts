// Promotions: the slots the app fills in the header, the status strip and beside a document.
export { CtaSlot, type CtaLocation } from "./CtaSlot";
export { InsightPanel } from "./InsightPanel";
export { ShowcaseCarousel } from "./ShowcaseCarousel";
