// Envelopes: the "Zarf" card of a document that came in one, the summary tab of a user envelope,
// and the meanings of GİB's system-response codes.
export { EnvelopeCard, EnvelopeSummary } from "./EnvelopeCard";
export { envelopeTypeLabel, systemResponseFailed, systemResponseMeaning, userAccountActionLabel } from "./envelopeTexts";
