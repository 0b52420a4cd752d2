// The percentage shown for an allowance or charge. UBL writes the multiplier as a fraction
// (0.20 for twenty per cent), so a factor from 0 to 1 is shown times 100 by shifting its decimal
// point; any other text is shown as written.
export function formatMultiplierFactor(factor: string): string {
  const text = factor.trim();
  const m = /^(\d*)(?:\.(\d*))?$/.exec(text);
  if (!m || text === "" || text === ".") return factor;
  const whole = m[1].replace(/^0+/, "");
  const frac = m[2] ?? "";
  if (whole !== "" && !(whole === "1" && /^0*$/.test(frac))) return factor; // above 1: already a percentage
  const digits = (whole + frac.padEnd(2, "0")).replace(/^0+(?=\d)/, "");
  const intPart = digits.slice(0, digits.length - (frac.length > 2 ? frac.length - 2 : 0)) || "0";
  const fracPart = (frac.length > 2 ? frac.slice(2) : "").replace(/0+$/, "");
  return fracPart ? `${intPart},${fracPart}` : intPart;
}
