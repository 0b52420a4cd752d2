// Decimal text read and rounded digit by digit, so that the value as written decides the rounding
// (1.005 rounds to 1.01): no binary floating point is involved.

export interface Decimal {
  negative: boolean;
  /** Digits before the decimal point, without leading zeros ("" for zero). */
  integer: string;
  /** Digits after the decimal point, as many as the value carries. */
  fraction: string;
}

// Optional sign, digits, optional point and decimals, optional exponent; at least one digit.
const LEADING_NUMBER = /^\s*([+-]?)(\d*)(?:\.(\d*))?/;
const EXPONENT = /^[eE]([+-]?\d+)/;

// A number needing more digits than this is not a display value; it is treated as unreadable.
const MAX_DIGITS = 400;

/** Reads the longest leading decimal number of `text`; null when there is none. */
export function readDecimal(text: string | null | undefined): Decimal | null {
  if (text == null) return null;
  const match = LEADING_NUMBER.exec(text);
  if (!match) return null;
  const [whole, sign, intDigits, fracDigits = ""] = match;
  if (intDigits.length === 0 && fracDigits.length === 0) return null;

  let exponent = 0;
  const exp = EXPONENT.exec(text.slice(whole.length));
  if (exp) {
    exponent = Number(exp[1]);
    if (!Number.isSafeInteger(exponent)) return exponent < 0 ? zero(sign === "-") : null;
  }

  const digits = intDigits + fracDigits;
  const point = intDigits.length + exponent;
  if (point > MAX_DIGITS) return null;
  if (point < -MAX_DIGITS) return zero(sign === "-");
  let integer: string;
  let fraction: string;
  if (point <= 0) {
    integer = "";
    fraction = "0".repeat(-point) + digits;
  } else if (point >= digits.length) {
    integer = digits + "0".repeat(point - digits.length);
    fraction = "";
  } else {
    integer = digits.slice(0, point);
    fraction = digits.slice(point);
  }
  return { negative: sign === "-", integer: integer.replace(/^0+/, ""), fraction };
}

function zero(negative: boolean): Decimal {
  return { negative, integer: "", fraction: "" };
}

/**
 * The number that `text` begins with, read as above, for arithmetic that is not shown to the cent
 * (rates, comparisons). Missing, unreadable or out-of-range text counts as 0.
 */
export function readNumber(text: string | null | undefined): number {
  const d = readDecimal(text);
  if (d === null) return 0;
  const value = Number(`${d.negative ? "-" : ""}${d.integer || "0"}.${d.fraction || "0"}`);
  return Number.isFinite(value) ? value : 0;
}

export function isZero(d: Decimal): boolean {
  return /^0*$/.test(d.integer) && /^0*$/.test(d.fraction);
}

/** True when `text` begins with a readable number above zero. */
export function isPositiveDecimal(text: string | null | undefined): boolean {
  const d = readDecimal(text);
  return d !== null && !d.negative && !isZero(d);
}

/** Rounds to `places` decimals, half away from zero; the result has exactly `places` fraction digits. */
export function roundDecimal(d: Decimal, places: number): Decimal {
  const fraction = d.fraction.padEnd(places, "0");
  const kept = d.integer + fraction.slice(0, places);
  const roundUp = (fraction.charCodeAt(places) || 48) >= 53; // next digit is 5 or more
  const digits = roundUp ? incrementDigits(kept) : kept;
  const intLength = digits.length - places;
  return {
    negative: d.negative,
    integer: digits.slice(0, intLength).replace(/^0+/, ""),
    fraction: digits.slice(intLength),
  };
}

function incrementDigits(digits: string): string {
  const out = digits.split("");
  for (let i = out.length - 1; i >= 0; i--) {
    if (out[i] === "9") {
      out[i] = "0";
    } else {
      out[i] = String.fromCharCode(out[i].charCodeAt(0) + 1);
      return out.join("");
    }
  }
  return "1" + out.join("");
}

/** Groups the integer digits by three with points: 1234567 → 1.234.567. */
export function groupThousands(integer: string): string {
  const digits = integer === "" ? "0" : integer;
  const head = digits.length % 3 || 3;
  let out = digits.slice(0, head);
  for (let i = head; i < digits.length; i += 3) out += "." + digits.slice(i, i + 3);
  return out;
}
