// The Turkish display forms of amounts and quantities.
import { groupThousands, isZero, readDecimal, roundDecimal } from "./decimal";

/** Missing-value placeholder of the formatters (a hyphen-minus, unlike the views' em dash). */
export const MISSING = "-";

function turkish(value: string, places: number, trimZeros: boolean): string | null {
  const read = readDecimal(value);
  if (read === null) return null;
  const rounded = roundDecimal(read, places);
  let fraction = rounded.fraction;
  if (trimZeros) fraction = fraction.replace(/0+$/, "");
  const sign = rounded.negative && !isZero(rounded) ? "-" : "";
  return sign + groupThousands(rounded.integer) + (fraction ? "," + fraction : "");
}

/** An amount with two decimals and the currency code behind it: 1234.5, TRY → 1.234,50 TRY. */
export function formatAmount(value: string | null | undefined, currency?: string | null): string {
  if (value == null || value === "") return MISSING;
  const number = turkish(value, 2, false);
  if (number === null) return value;
  return currency ? `${number} ${currency}` : number;
}

/** A quantity with up to four decimals, trailing zeros dropped: 2.50 → 2,5. */
export function formatQuantity(value: string | null | undefined): string {
  if (value == null || value === "") return MISSING;
  return turkish(value, 4, true) ?? value;
}
