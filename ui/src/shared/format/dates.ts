// The day.month.year display form of an ISO date.
import { MISSING } from "./numbers";

/** 2024-01-15 (or 2024-01-15T10:30:00) → 15.01.2024; anything else is returned unchanged. */
export function formatDate(value: string | null | undefined): string {
  if (value == null || value === "") return MISSING;
  const pieces = value.split("T")[0].split("-");
  if (pieces.length !== 3) return value;
  return `${pieces[2]}.${pieces[1]}.${pieces[0]}`;
}
