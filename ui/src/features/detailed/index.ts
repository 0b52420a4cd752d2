// Our detailed view of a document, and the same document laid out for printing.
export { DetailedView, PrintDocument, type DetailedSlots } from "./DetailedView";
