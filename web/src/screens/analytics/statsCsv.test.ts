import { describe, expect, it } from 'vitest';
import { makeStats } from '../../test/testFixtures';
import { statsCsvFileName, statsCsvText } from './statsCsv';
import { buildDayMap } from './statsMath';

const HEADER_EN =
  'Date,Total,Seconds,Water(ml),Cervical,Pelvic,Soleus,Wrist,Thoracic,Lumbar,Sigh,EyeRest,BlinkJaw,ChairSquat,HipFlexor,ThoracicTwist,AnklePump,Custom';
const HEADER_ZH =
  '日期,总打卡,时长(秒),饮水(ml),颈椎,凯格尔,提踵,手腕,肩背,腰椎,呼吸,护眼,润眼松颌,椅式起坐,髂腰肌,胸椎旋转,桌下踝泵,自定义';
const EMPTY_ROW = ',0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0';

const bytes = (text: string) => Array.from(new TextEncoder().encode(text));

describe('the statistics CSV', () => {
  it('of an empty history is the mark, the header and today, with no line feed at the end', () => {
    const text = statsCsvText(buildDayMap({}, makeStats('2026-12-17')), 'en');
    expect(text).toBe(`\uFEFF${HEADER_EN}\n2026-12-17${EMPTY_ROW}`);
    expect(bytes(text).slice(0, 3)).toEqual([0xef, 0xbb, 0xbf]);
    expect(bytes(text).at(-1)).not.toBe(0x0a);
  });

  it('puts every field in header order, dates ascending, missing values as 0', () => {
    const history = {
      '2026-12-15': makeStats('2026-12-15', {
        completed_total: 1,
        active_seconds_trained: 2,
        water_ml: 3,
        cervical_count: 4,
        kegel_count: 5,
        calf_raise_count: 6,
        wrist_count: 7,
        upper_back_count: 8,
        standing_count: 9,
        breathing_count: 10,
        eye_rest_count: 11,
        micro_check_count: 12,
        chair_squat_count: 13,
        hip_flexor_count: 14,
        thoracic_rotation_count: 15,
        ankle_pump_count: 16,
        custom_count: 17,
      }),
      '2026-12-01': makeStats('2026-12-01', { water_ml: 250 }),
      // An older file without most counters.
      '2026-11-30': { date: '2026-11-30', completed_total: 2 } as never,
    };
    const text = statsCsvText(buildDayMap(history, makeStats('2026-12-17', { completed_total: 3 })), 'zh-CN');
    const lines = text.slice(1).split('\n');
    expect(lines).toEqual([
      HEADER_ZH,
      `2026-11-30,2${EMPTY_ROW.slice(2)}`,
      '2026-12-01,0,0,250,0,0,0,0,0,0,0,0,0,0,0,0,0,0',
      '2026-12-15,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17',
      `2026-12-17,3${EMPTY_ROW.slice(2)}`,
    ]);
    expect(lines.every((l) => l.split(',').length === 18)).toBe(true);
  });

  it('leaves out history keys that are not dates', () => {
    const history = {
      'notes,"=cmd"': makeStats('x', { completed_total: 5 }),
      '2026-02-30': makeStats('2026-02-30', { completed_total: 5 }),
      '2026-12-16': makeStats('2026-12-16'),
    };
    const lines = statsCsvText(buildDayMap(history, makeStats('2026-12-17')), 'en').split('\n');
    expect(lines.slice(1).map((l) => l.split(',')[0])).toEqual(['2026-12-16', '2026-12-17']);
  });

  it("is named after today's statistics date", () => {
    expect(statsCsvFileName('2026-12-17')).toBe('morvanith-stats-2026-12-17.csv');
  });
});
