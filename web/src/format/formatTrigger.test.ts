import { describe, expect, it } from 'vitest';
import type { TriggerConfig } from '../ipc/records';
import { formatTrigger } from './formatTrigger';

describe('formatTrigger', () => {
  // [trigger, English, Chinese]
  it.each<[TriggerConfig, string, string]>([
    [{ type: 'interval', every_minutes: 45, reset_on_idle: true }, 'Every 45m', '每 45 分钟'],
    [{ type: 'interval', every_minutes: 90, reset_on_idle: false }, 'Every 90m', '每 90 分钟'],
    [
      { type: 'fixed_time', times: ['09:00', '13:30', '17:45'], weekdays: [1, 2, 3, 4, 5] },
      '09:00, 13:30, 17:45',
      '09:00, 13:30, 17:45',
    ],
    [{ type: 'fixed_time', times: ['12:10'], weekdays: [] }, '12:10', '12:10'],
    [{ type: 'fixed_time', times: [], weekdays: [6, 7] }, '', ''],
    [{ type: 'countdown', duration_minutes: 25 }, 'Once · 25m', '单次 25 分钟'],
  ])('%j', (trigger, en, zh) => {
    expect(formatTrigger(trigger, 'en')).toBe(en);
    expect(formatTrigger(trigger, 'zh-CN')).toBe(zh);
  });
});
