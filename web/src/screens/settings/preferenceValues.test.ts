import { afterEach, describe, expect, it } from 'vitest';
import { backupFileName, waterGoalOf } from './preferenceValues';

describe('the water goal field', () => {
  it.each([
    ['3000', 3000],
    ['', 2000],
    ['abc', 2000],
    ['300', 800],
    ['800', 800],
    ['5000', 5000],
    ['12000', 5000],
    ['2549.6', 2550],
    ['-100', 800],
  ])('%j is stored as %i', (typed, ml) => {
    expect(waterGoalOf(typed)).toBe(ml);
  });
});

describe('the backup file name', () => {
  const tz = process.env.TZ;
  afterEach(() => {
    process.env.TZ = tz;
  });

  it('carries the UTC date: just after local midnight east of UTC it is still the previous day', () => {
    process.env.TZ = 'Asia/Shanghai';
    const justAfterMidnight = new Date(2026, 11, 18, 0, 30);
    expect(justAfterMidnight.getDate()).toBe(18);
    expect(backupFileName(justAfterMidnight)).toBe('morvanith-backup-2026-12-17.json');
  });
});
