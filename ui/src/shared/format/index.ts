// Display forms and code labels of the e-document's values.
export { formatAmount, formatQuantity, MISSING } from "./numbers";
export { formatDate } from "./dates";
export { formatAddress } from "./address";
export { formatMultiplierFactor } from "./multiplierFactor";
export { isPositiveDecimal, readDecimal, readNumber } from "./decimal";
export {
  INVOICE_TYPE_LABELS,
  PROFILE_LABELS,
  UNIT_LABELS,
  invoiceTypeLabel,
  profileLabel,
  unitLabel,
} from "./labels";
export { documentKind, type DocumentKind, type DocumentKindId } from "./documentKind";
