// Interim amount text for the tab strip (Turkish grouping, two decimals, then the currency).
// The display formats module replaces this with its `formatAmount` once it lands.
export function formatTabAmount(value: string, currency: string): string {
  const m = /^\s*([+-]?)(\d+)(?:\.(\d*))?/.exec(value);
  if (!m) return value;
  const [, sign, whole, fraction = ""] = m;
  // Round half away from zero on the digits as written.
  let cents = BigInt(whole + (fraction + "00").slice(0, 2));
  if ((fraction[2] ?? "0") >= "5") cents += 1n;
  const digits = cents.toString().padStart(3, "0");
  const int = digits.slice(0, -2).replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  const text = `${sign === "-" && cents > 0n ? "-" : ""}${int},${digits.slice(-2)}`;
  return currency ? `${text} ${currency}` : text;
}
