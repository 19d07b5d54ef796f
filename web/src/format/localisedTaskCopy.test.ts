import { describe, expect, it } from 'vitest';
import { MODULE_KINDS } from '../ipc/records';
import { BUILTIN_COPY } from './builtinCopy';
import { localisedTaskCopy } from './localisedTaskCopy';

// Every kind but "custom" has a built-in task.
const CATALOGUE_KINDS = MODULE_KINDS.filter((kind) => kind !== 'custom');
const PRESET_IDS = [
  'preset-sit-stand-desk',
  'preset-post-lunch-glucose',
  'preset-posture-legs',
  'preset-walk-restroom',
];

describe('localisedTaskCopy', () => {
  it('shows a built-in task in the current language even when its stored texts were edited', () => {
    const task = { id: 'builtin-kegel', title: 'My own title', subtitle: 'typed by hand' };
    expect(localisedTaskCopy(task, 'en')).toEqual({
      title: 'Pelvic Floor Rhythm',
      subtitle: 'Seated cadence to strengthen pelvic core support',
    });
    expect(localisedTaskCopy(task, 'zh-CN')).toEqual({
      title: '凯格尔训练',
      subtitle: '坐姿节律收放，激活盆底核心肌群',
    });
  });

  it('shows a habit preset in the current language', () => {
    const task = { id: 'preset-walk-restroom', title: 'x', subtitle: 'y' };
    expect(localisedTaskCopy(task, 'en').title).toBe('Step Away Break');
    expect(localisedTaskCopy(task, 'zh-CN').subtitle).toBe('离开工位接水或去洗手间，活动下肢循环');
  });

  it('shows what the user typed for a custom task, in either language', () => {
    const task = { id: 'custom-1735000000000', title: '吃维生素', subtitle: 'after lunch' };
    expect(localisedTaskCopy(task, 'en')).toEqual({ title: '吃维生素', subtitle: 'after lunch' });
    expect(localisedTaskCopy(task, 'zh-CN')).toEqual({ title: '吃维生素', subtitle: 'after lunch' });
  });

  it('does not mistake inherited object members or near misses for built-in ids', () => {
    for (const id of ['constructor', '__proto__', 'toString', 'builtin-Kegel', 'builtin-kegel ', '']) {
      expect(localisedTaskCopy({ id, title: 'own', subtitle: 'text' }, 'en'), id).toEqual({
        title: 'own',
        subtitle: 'text',
      });
    }
  });

  it('returns a copy that the caller may change without touching the table', () => {
    const copy = localisedTaskCopy({ id: 'builtin-wrist', title: '', subtitle: '' }, 'en');
    copy.title = 'changed';
    expect(localisedTaskCopy({ id: 'builtin-wrist', title: '', subtitle: '' }, 'en').title).toBe(
      'Wrist & Tendon Glide',
    );
  });
});

describe('BUILTIN_COPY', () => {
  const ids = [...CATALOGUE_KINDS.map((kind) => `builtin-${kind.replaceAll('_', '-')}`), ...PRESET_IDS];

  it('has both languages for every catalogue task and habit preset, and nothing else', () => {
    expect(Object.keys(BUILTIN_COPY).sort()).toEqual([...ids].sort());
    for (const id of ids) {
      for (const locale of ['en', 'zh-CN'] as const) {
        const copy = BUILTIN_COPY[id]?.[locale];
        expect(copy?.title, `${id} ${locale}`).toBeTruthy();
        expect(copy?.subtitle, `${id} ${locale}`).toBeTruthy();
      }
    }
  });

  it('keeps the exact texts, typographic characters included', () => {
    expect(BUILTIN_COPY['builtin-eye-rest']?.en).toEqual({
      title: '20-20-20 Eye Rest',
      subtitle: 'Look 6m+ away and blink softly for 20s',
    });
    expect(BUILTIN_COPY['preset-sit-stand-desk']?.en.subtitle).toBe('45m seated — raise desk for 15m standing work');
    expect(BUILTIN_COPY['builtin-upper-back']?.['zh-CN'].subtitle).toBe('W 字外旋夹肩胛，改善圆肩内扣');
  });
});
