// The statistics history as a CSV file: one row per date, the columns in a
// fixed order, a byte-order mark first so that spreadsheet programs read the
// Chinese header as UTF-8.

import type { Locale } from '../../i18n';
import type { DailyStats } from '../../ipc/records';
import type { DayEntry } from './statsMath';
import { countOf } from './statsKinds';

const HEADER: Record<Locale, readonly string[]> = {
  en: [
    'Date',
    'Total',
    'Seconds',
    'Water(ml)',
    'Cervical',
    'Pelvic',
    'Soleus',
    'Wrist',
    'Thoracic',
    'Lumbar',
    'Sigh',
    'EyeRest',
    'BlinkJaw',
    'ChairSquat',
    'HipFlexor',
    'ThoracicTwist',
    'AnklePump',
    'Custom',
  ],
  'zh-CN': [
    '日期',
    '总打卡',
    '时长(秒)',
    '饮水(ml)',
    '颈椎',
    '凯格尔',
    '提踵',
    '手腕',
    '肩背',
    '腰椎',
    '呼吸',
    '护眼',
    '润眼松颌',
    '椅式起坐',
    '髂腰肌',
    '胸椎旋转',
    '桌下踝泵',
    '自定义',
  ],
};

/** The seventeen number columns after the date, in header order. */
const COLUMNS: readonly (keyof DailyStats)[] = [
  'completed_total',
  'active_seconds_trained',
  'water_ml',
  'cervical_count',
  'kegel_count',
  'calf_raise_count',
  'wrist_count',
  'upper_back_count',
  'standing_count',
  'breathing_count',
  'eye_rest_count',
  'micro_check_count',
  'chair_squat_count',
  'hip_flexor_count',
  'thoracic_rotation_count',
  'ankle_pump_count',
  'custom_count',
];

export const CSV_MIME = 'text/csv;charset=utf-8;';

/**
 * The file's text: the mark, the header, then one row per day of the day map
 * (dates ascending), lines joined by "\n" with none after the last.
 */
export function statsCsvText(days: readonly DayEntry[], locale: Locale): string {
  const lines = [HEADER[locale].join(',')];
  for (const { key, stats } of days) {
    lines.push([key, ...COLUMNS.map((c) => String(countOf(stats, c)))].join(','));
  }
  return `\uFEFF${lines.join('\n')}`;
}

export function statsCsvFileName(todayDate: string): string {
  return `morvanith-stats-${todayDate}.csv`;
}
