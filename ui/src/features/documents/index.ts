// The list of open documents with their totals, and its exports.
export { DocumentList } from "./DocumentList";
