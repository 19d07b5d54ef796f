// The few popup words that the dictionaries do not hold: names of icon-only
// buttons and of the refusal notice, in both languages.
import type { Locale } from '../i18n';

export const POPUP_TEXTS = {
  en: { skip: 'Skip', sound: 'Cue sounds', close: 'Close', refused: 'This reminder was not recorded' },
  'zh-CN': { skip: '跳过', sound: '提示音', close: '关闭', refused: '本次提醒未能记录' },
} as const satisfies Record<Locale, Record<string, string>>;
