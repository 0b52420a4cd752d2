// The official view: the issuer's own page, made by the host from the document's stylesheet.
export { OfficialView } from "./OfficialView";
export { useOfficialPagePrefetch, useOpenOfficialPages } from "./usePagePrefetch";
export { printablePage } from "./renderer";
