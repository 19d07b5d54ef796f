// Compact length of time for statistics and logs.
import type { Locale } from '../i18n';

/**
 * A number of seconds as the screens write it, never zero-padded:
 * under a minute "45s"; under an hour "12m 5s" / "12分5秒", or "12m" /
 * "12 分钟" on a whole minute; from an hour "1h 20m" / "1小时20分" with the
 * seconds dropped. Fractions of a second are dropped first; nothing left (or
 * a negative or non-finite value) is "0m" / "0 分钟".
 */
export function formatDuration(seconds: number, locale: Locale): string {
  const en = locale === 'en';
  const total = Number.isFinite(seconds) ? Math.floor(seconds) : 0;
  if (total <= 0) return en ? '0m' : '0 分钟';
  if (total < 60) return `${total}s`;

  const minutes = Math.floor(total / 60);
  if (minutes < 60) {
    const rest = total % 60;
    if (en) return rest === 0 ? `${minutes}m` : `${minutes}m ${rest}s`;
    return rest === 0 ? `${minutes} 分钟` : `${minutes}分${rest}秒`;
  }

  const hours = Math.floor(minutes / 60);
  const restMinutes = minutes % 60;
  return en ? `${hours}h ${restMinutes}m` : `${hours}小时${restMinutes}分`;
}
