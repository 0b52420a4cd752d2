// A document's signature: its seal and the words for its verdict.
export { SignatureSeal } from "./SignatureSeal";
export { chainWords, nameField, verdictWords } from "./verdict";
