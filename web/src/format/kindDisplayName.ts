// Short display names of the module kinds, as the screens label a module.
import type { Locale } from '../i18n';
import { deepFreeze } from '../i18n/deepFreeze';
import type { ModuleKind } from '../ipc/records';

export const KIND_DISPLAY_NAMES = deepFreeze({
  cervical: { en: 'Cervical Reset', 'zh-CN': '颈椎复位' },
  kegel: { en: 'Pelvic Floor', 'zh-CN': '凯格尔' },
  calf_raise: { en: 'Soleus Raise', 'zh-CN': '比目鱼肌提踵' },
  chair_squat: { en: 'Sit-to-Stand', 'zh-CN': '椅式起坐' },
  wrist: { en: 'Wrist Glide', 'zh-CN': '腕指舒缓' },
  upper_back: { en: 'Thoracic Open', 'zh-CN': '肩背展开' },
  thoracic_rotation: { en: 'Thoracic Twist', 'zh-CN': '胸椎旋转' },
  standing: { en: 'Lumbar Relief', 'zh-CN': '腰椎减压' },
  hip_flexor: { en: 'Hip Flexor', 'zh-CN': '髂腰肌松解' },
  ankle_pump: { en: 'Ankle Pump', 'zh-CN': '桌下踝泵' },
  breathing: { en: 'Physiological Sigh', 'zh-CN': '生理叹息' },
  eye_rest: { en: '20-20-20 Gaze', 'zh-CN': '20-20-20 护眼' },
  micro_check: { en: 'Blink & Jaw', 'zh-CN': '润眼松颌' },
  hydration: { en: 'Hydration', 'zh-CN': '饮水补给' },
  custom: { en: 'Custom', 'zh-CN': '自定义' },
} satisfies Record<ModuleKind, Record<Locale, string>>);

/**
 * The short name of a module kind in a language. A name the table does not
 * know (a kind from a newer native side) is shown as it was given.
 */
export function kindDisplayName(kind: string, locale: Locale): string {
  if (!Object.hasOwn(KIND_DISPLAY_NAMES, kind)) return kind;
  return KIND_DISPLAY_NAMES[kind as ModuleKind][locale];
}
