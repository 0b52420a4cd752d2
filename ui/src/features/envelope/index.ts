// Envelopes: the "Zarf" card of a document that came in one, and the summary tab of a user envelope.
export { EnvelopeCard, EnvelopeSummary } from "./EnvelopeCard";
export { envelopeTypeLabel, userAccountActionLabel } from "./envelopeTexts";
