// Printing and saving as PDF: the job, its notice, and the actions a view's toolbar offers.
export { PrintNotice } from "./PrintNotice";
export { usePrintActions, PRINT_REQUEST, SAVE_PDF_REQUEST, type PrintActions } from "./usePrintActions";
export type { PrintJobKind, PrintSource } from "./printJobs";
