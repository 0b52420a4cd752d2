// The tab strip: one tab per open document, the list of all of them, the batch's progress.
export { TabStrip } from "./TabStrip";
