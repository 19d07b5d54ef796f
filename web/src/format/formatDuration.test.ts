import { describe, expect, it } from 'vitest';
import { formatDuration } from './formatDuration';

describe('formatDuration', () => {
  // [seconds, English, Chinese]
  it.each([
    [-5, '0m', '0 分钟'],
    [0, '0m', '0 分钟'],
    [0.5, '0m', '0 分钟'],
    [Number.NaN, '0m', '0 分钟'],
    [1, '1s', '1s'],
    [59, '59s', '59s'],
    [59.9, '59s', '59s'],
    [60, '1m', '1 分钟'],
    [61, '1m 1s', '1分1秒'],
    [125, '2m 5s', '2分5秒'],
    [600, '10m', '10 分钟'],
    [3599, '59m 59s', '59分59秒'],
    [3600, '1h 0m', '1小时0分'],
    [3659, '1h 0m', '1小时0分'],
    [3661, '1h 1m', '1小时1分'],
    [7325, '2h 2m', '2小时2分'],
    [90061, '25h 1m', '25小时1分'],
  ])('%d seconds: %s / %s', (seconds, en, zh) => {
    expect(formatDuration(seconds, 'en')).toBe(en);
    expect(formatDuration(seconds, 'zh-CN')).toBe(zh);
  });
});
