// Local calendar days. Statistics are keyed by the local date "%Y-%m-%d";
// day arithmetic steps through the calendar (never by adding 24 hours) and
// compares local midnights in whole days, rounded, so a day of 23 or 25 hours
// at a daylight-saving change is still one day.

const DATE_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_MS = 86_400_000;

/**
 * The local midnight of a date key, or null for anything that is not a real
 * calendar date in that exact form ("2024-02-30", "2024-3-1", "notes").
 */
export function parseDateKey(key: string): Date | null {
  const m = DATE_KEY.exec(key);
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]) - 1;
  const day = Number(m[3]);
  const date = new Date(2000, 0, 1);
  // setFullYear, unlike the constructor, keeps years below 100 as they are.
  date.setFullYear(year, month, day);
  date.setHours(0, 0, 0, 0);
  if (date.getFullYear() !== year || date.getMonth() !== month || date.getDate() !== day) return null;
  return date;
}

export function isDateKey(key: string): boolean {
  return parseDateKey(key) !== null;
}

const pad = (n: number, width: number) => String(n).padStart(width, '0');

/** The local date of a moment as "%Y-%m-%d". */
export function localDateKey(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

/** The local midnight `days` calendar days after (before, when negative) the day of `date`. */
export function addDays(date: Date, days: number): Date {
  const next = new Date(date.getTime());
  next.setHours(0, 0, 0, 0);
  next.setDate(next.getDate() + days);
  next.setHours(0, 0, 0, 0);
  return next;
}

/** Whole calendar days from `from` to `to` (local midnights, rounded). */
export function dayDifference(from: Date, to: Date): number {
  return Math.round((to.getTime() - from.getTime()) / DAY_MS);
}

/** "M/D" without leading zeros, as the chart and the period labels write a day. */
export function monthDayLabel(date: Date): string {
  return `${date.getMonth() + 1}/${date.getDate()}`;
}
