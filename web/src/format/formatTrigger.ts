// One-line summary of when a task fires.
import type { Locale } from '../i18n';
import type { TriggerConfig } from '../ipc/records';

/**
 * "Every 45m" / "每 45 分钟" for an interval, the clock times joined with
 * ", " for fixed times, "Once · 25m" / "单次 25 分钟" for a countdown.
 */
export function formatTrigger(trigger: TriggerConfig, locale: Locale): string {
  const en = locale === 'en';
  switch (trigger.type) {
    case 'interval':
      return en ? `Every ${trigger.every_minutes}m` : `每 ${trigger.every_minutes} 分钟`;
    case 'fixed_time':
      return trigger.times.join(', ');
    case 'countdown':
      return en ? `Once · ${trigger.duration_minutes}m` : `单次 ${trigger.duration_minutes} 分钟`;
  }
}
