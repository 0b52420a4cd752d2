// The official page against the document's data ("layout" findings): the host's check of the
// settled page, and the official toolbar's mark. The document checks' list ("Denetim") takes the
// same findings from useLayoutCheck's report.
export { LayoutMark } from "./LayoutMark";
export type { LayoutMarkProps } from "./LayoutMark";
export { layoutVerdict } from "./layoutVerdict";
export type { LayoutVerdict } from "./layoutVerdict";
export { useLayoutCheck } from "./useLayoutCheck";
export type { CheckLayout, Finding, FindingSeverity, LayoutReport } from "../../shared/types/layout";
