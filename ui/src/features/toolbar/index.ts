// The toolbar above a document: the view switch, the search button, printing and the seal.
export { ViewToolbar, type ViewToolbarProps } from "./ViewToolbar";
