// References: the "İlgili belgeler" card with links to open tabs, and a system response's status
// codes with their meanings.
export { RelatedDocumentsCard, SystemResponseCard, findOpenTab } from "./RelatedDocumentsCard";
export { systemResponseFailed, systemResponseMeaning } from "./systemResponses";
