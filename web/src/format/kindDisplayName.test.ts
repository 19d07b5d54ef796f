import { describe, expect, it } from 'vitest';
import { MODULE_KINDS } from '../ipc/records';
import { kindDisplayName } from './kindDisplayName';

describe('kindDisplayName', () => {
  // [kind, English, Chinese]
  it.each([
    ['cervical', 'Cervical Reset', '颈椎复位'],
    ['kegel', 'Pelvic Floor', '凯格尔'],
    ['calf_raise', 'Soleus Raise', '比目鱼肌提踵'],
    ['upper_back', 'Thoracic Open', '肩背展开'],
    ['thoracic_rotation', 'Thoracic Twist', '胸椎旋转'],
    ['eye_rest', '20-20-20 Gaze', '20-20-20 护眼'],
    ['micro_check', 'Blink & Jaw', '润眼松颌'],
    ['hydration', 'Hydration', '饮水补给'],
    ['custom', 'Custom', '自定义'],
  ])('%s is %s / %s', (kind, en, zh) => {
    expect(kindDisplayName(kind, 'en')).toBe(en);
    expect(kindDisplayName(kind, 'zh-CN')).toBe(zh);
  });

  it('gives every kind its own name in each language', () => {
    for (const locale of ['en', 'zh-CN'] as const) {
      const names = MODULE_KINDS.map((kind) => kindDisplayName(kind, locale));
      expect(
        names.every((name, i) => name.length > 0 && name !== MODULE_KINDS[i]),
        locale,
      ).toBe(true);
      expect(new Set(names).size, locale).toBe(MODULE_KINDS.length);
    }
  });

  it('shows a kind it does not know as it was given, inherited object members included', () => {
    expect(kindDisplayName('pilates', 'en')).toBe('pilates');
    expect(kindDisplayName('Cervical', 'zh-CN')).toBe('Cervical');
    expect(kindDisplayName('constructor', 'en')).toBe('constructor');
    expect(kindDisplayName('__proto__', 'zh-CN')).toBe('__proto__');
  });
});
