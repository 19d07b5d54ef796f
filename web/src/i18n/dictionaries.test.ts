import { describe, expect, it } from 'vitest';
import { DICTIONARY_EN, DICTIONARY_ZH_CN, dictionaryFor, normaliseLocale, type Dictionary } from './index';

type Template = (...args: Array<number | string>) => string;
type Tree = { readonly [key: string]: string | Template | Tree };

/** The member at a dotted path such as "stats.axes.eyes". */
function lookup(dictionary: Dictionary, path: string): unknown {
  let node: unknown = dictionary;
  for (const part of path.split('.')) {
    if (node === null || typeof node !== 'object' || !Object.hasOwn(node, part)) {
      throw new Error(`no member ${path}`);
    }
    node = (node as Tree)[part];
  }
  return node;
}

function template(dictionary: Dictionary, path: string): Template {
  const member = lookup(dictionary, path);
  if (typeof member !== 'function') throw new Error(`${path} is not a template`);
  return member as Template;
}

/** Every leaf of a dictionary as [dotted path, leaf], in declaration order. */
function leaves(tree: Tree, prefix = ''): Array<[string, string | Template]> {
  return Object.entries(tree).flatMap(([key, value]): Array<[string, string | Template]> =>
    typeof value === 'object' ? leaves(value, `${prefix}${key}.`) : [[`${prefix}${key}`, value]],
  );
}

/** Arguments that show up unmistakably, and ungrouped, in a filled template. */
const SENTINELS = [90001, 90002, 90003];

function occurrences(text: string, part: string): number {
  return text.split(part).length - 1;
}

describe('the two dictionaries', () => {
  const zh = DICTIONARY_ZH_CN as unknown as Tree;
  const en = DICTIONARY_EN as unknown as Tree;

  function compareGroups(a: Tree, b: Tree, path: string) {
    expect(Object.keys(b), `keys under ${path || 'the top'}`).toEqual(Object.keys(a));
    for (const key of Object.keys(a)) {
      const left = a[key];
      const right = b[key];
      const where = path ? `${path}.${key}` : key;
      expect(typeof right, where).toBe(typeof left);
      if (typeof left === 'object' && typeof right === 'object') compareGroups(left, right, where);
      if (typeof left === 'function' && typeof right === 'function') {
        expect(right.length, `parameters of ${where}`).toBe(left.length);
      }
    }
  }

  it('have the same groups and keys in the same order, with the same kind of member', () => {
    compareGroups(zh, en, '');
  });

  it('are grouped by screen, with the radar axes nested under stats', () => {
    expect(Object.keys(zh)).toEqual([
      'brand',
      'nav',
      'common',
      'today',
      'reminders',
      'workouts',
      'stats',
      'settings',
      'hud',
      'overlay',
    ]);
    expect(Object.keys(DICTIONARY_ZH_CN.stats.axes)).toEqual([
      'eyes',
      'neck_back',
      'wrist_hand',
      'lumbar_hip',
      'legs_energy',
      'core_breath',
    ]);
  });

  it('hold only texts and templates of one to three parameters, two levels deep or three under stats.axes', () => {
    for (const dictionary of [zh, en]) {
      for (const [path, leaf] of leaves(dictionary)) {
        const depth = path.split('.').length;
        expect(depth, path).toBe(path.startsWith('stats.axes.') ? 3 : 2);
        if (typeof leaf === 'function') {
          expect(leaf.length, path).toBeGreaterThanOrEqual(1);
          expect(leaf.length, path).toBeLessThanOrEqual(3);
        }
      }
    }
  });

  it('put every argument of every template into the text exactly once, in both languages', () => {
    for (const dictionary of [zh, en]) {
      for (const [path, leaf] of leaves(dictionary)) {
        if (typeof leaf !== 'function') continue;
        const args = SENTINELS.slice(0, leaf.length);
        const text = leaf(...args);
        for (const arg of args) expect(occurrences(text, String(arg)), `${path} with ${arg}`).toBe(1);
        expect(text, path).not.toMatch(/\{\d\}|undefined|NaN|\[object/);
      }
    }
  });

  it('put the arguments in the same order relative to each other in both languages', () => {
    const enLeaves = new Map(leaves(en));
    for (const [path, leaf] of leaves(zh)) {
      const other = enLeaves.get(path);
      if (typeof leaf !== 'function' || typeof other !== 'function') continue;
      const args = SENTINELS.slice(0, leaf.length);
      const order = (text: string) => [...args].sort((x, y) => text.indexOf(String(x)) - text.indexOf(String(y)));
      expect(order(other(...args)), path).toEqual(order(leaf(...args)));
    }
  });

  it('have plain texts without placeholders, markup or stray white space', () => {
    for (const dictionary of [zh, en]) {
      for (const [path, leaf] of leaves(dictionary)) {
        if (typeof leaf !== 'string') continue;
        expect(leaf.length, path).toBeGreaterThan(0);
        expect(leaf, path).toBe(leaf.trim());
        expect(leaf, path).not.toMatch(/[{}<>]/);
      }
    }
  });

  it('cannot be changed at run time', () => {
    for (const dictionary of [DICTIONARY_ZH_CN, DICTIONARY_EN]) {
      expect(Object.isFrozen(dictionary)).toBe(true);
      expect(Object.isFrozen(dictionary.hud)).toBe(true);
      expect(Object.isFrozen(dictionary.stats.axes)).toBe(true);
      expect(() => {
        (dictionary.common as { save: string }).save = 'changed';
      }).toThrow(TypeError);
    }
  });
});

describe('templates', () => {
  // [key, English arguments, English text, Chinese arguments, Chinese text]
  const cases: Array<[string, Array<number | string>, string, Array<number | string>, string]> = [
    ['today.zonesCoveredMeta', [4, 6], '4 of 6 body areas cared for', [4, 6], '已照顾 4 / 6 个部位'],
    ['today.pacedCompletedCount', [12], '12 check-ins today', [12], '今日已打卡 12 次'],
    ['reminders.activeCount', [5, 14], '5 of 14 active', [5, 14], '5 / 14 已启用'],
    [
      'reminders.cadenceSummary',
      [6, 4.5],
      '6 active rules · ~4.5 reminders/hr during work',
      [6, 4.5],
      '已启用 6 项守护 · 预计工作时段每小时提醒约 4.5 次',
    ],
    ['reminders.filterAll', [18], 'All (18)', [18], '全部 (18)'],
    ['reminders.filterEnabled', [7], 'Active (7)', [7], '仅看已启用 (7)'],
    ['reminders.goalPacedUnlimitedBadge', [3], '3x today', [3], '今日 3 次'],
    ['reminders.guidedStepLabelPlaceholder', [2], 'Step 2', [2], '步骤 2'],
    ['reminders.guidedStepMediaIndex', [3, 'Video'], 'Media 3 · Video', [3, '视频'], '素材 3 · 视频'],
    ['reminders.guidedBadge', [4, 3], '4 steps × 3', [4, 3], '4步×3组'],
    ['reminders.mediaCountBadge', [2], '2 media', [2], '2 个示例'],
    ['workouts.filterDiscreetOnly', [9], 'Seated · Discreet (9)', [9], '仅看坐姿隐蔽 (9)'],
    ['workouts.zoneActiveBadge', [1, 3], '1/3 on', [1, 3], '1/3 守护'],
    ['workouts.scheduleGuardOn', ['Every 45m'], 'Active · Every 45m', ['每 45 分钟'], '已开启 · 每 45 分钟'],
    [
      'workouts.scheduleGuardOff',
      ['Every 45m'],
      'Off (default Every 45m)',
      ['每 45 分钟'],
      '未开启（默认 每 45 分钟）',
    ],
    ['stats.bestStreak', [21, 40], 'Best 21d · 40d active', [21, 40], '最长 21 天 · 共 40 天'],
    ['stats.dailyAvgSecs', [315], '315s / day', [315], '日均 315s'],
    ['stats.totalCheckins', [86], '86 total check-ins', [86], '总打卡 86 次'],
    ['stats.goalMetDays', [3, 7, 2000], '3/7d met · 2000ml goal', [3, 7, 2000], '达标 3/7 天 · 目标 2000ml'],
    ['stats.goalLine', [1800], 'Goal 1800ml', [1800], '目标 1800ml'],
    ['stats.customCompletedNote', [5], '5 custom check-ins', [5], '自定义提醒 5 次'],
    ['stats.recordsCount', [11], '11', [11], '11 条'],
    ['settings.newVersionBadge', ['0.2.0'], 'v0.2.0 available', ['0.2.0'], '新版本 v0.2.0'],
    ['settings.upToDate', ['0.1.18'], 'v0.1.18 is up to date', ['0.1.18'], 'v0.1.18 已是最新版本'],
    ['settings.checkedAt', ['14:05'], 'Checked 14:05', ['14:05'], '检查于 14:05'],
    ['hud.reminderHeader', ['09:30'], 'Morvanith · 09:30', ['09:30'], '澜禾 · 09:30'],
    ['hud.logCup', [250], 'Log +250ml', [250], '记录饮水 +250ml'],
    ['hud.quotaAddBtn', [10, 'reps'], '+10 reps', [10, '个'], '+10 个'],
    ['hud.pacedProgress', [2, 8], 'Today 2 / 8 sessions', [2, 8], '今日进度 2 / 8 次'],
    ['hud.pacedUnlimitedProgress', [6], '6 check-ins today', [6], '今日已完成 6 次'],
    ['hud.cycleProgress', [2, 6], '2 / 6', [2, 6], '2 / 6'],
  ];

  it.each(cases)('%s fills its arguments where its text puts them', (key, enArgs, enText, zhArgs, zhText) => {
    expect(template(DICTIONARY_EN, key)(...enArgs)).toBe(enText);
    expect(template(DICTIONARY_ZH_CN, key)(...zhArgs)).toBe(zhText);
  });

  it('inserts numbers as they are, without grouping or padding', () => {
    expect(DICTIONARY_EN.stats.goalLine(12500)).toBe('Goal 12500ml');
    expect(DICTIONARY_ZH_CN.stats.dailyAvgSecs(1234567)).toBe('日均 1234567s');
    expect(DICTIONARY_EN.hud.cycleProgress(1, 10)).toBe('1 / 10');
    expect(DICTIONARY_ZH_CN.hud.pacedProgress(0, 5)).toBe('今日进度 0 / 5 次');
  });
});

describe('texts that differ in telling ways', () => {
  it('writes the product name with the Chinese name first in Chinese', () => {
    expect(DICTIONARY_EN.brand.name).toBe('Morvanith');
    expect(DICTIONARY_ZH_CN.brand.name).toBe('澜禾 Morvanith');
  });

  it('keeps the typographic characters of the texts', () => {
    expect(DICTIONARY_EN.today.instantReliefSub).toBe(
      'No need to wait for a timer — start a 30–90s reset for any sore area now',
    );
    expect(DICTIONARY_ZH_CN.today.instantReliefTitle).toBe('现在哪里累？· 即时自救');
    expect(DICTIONARY_ZH_CN.reminders.goalQuickStepsLabel).toBe('快捷档位（逗号分隔，最多 3 档）');
    expect(DICTIONARY_EN.settings.checking).toBe('Checking…');
    expect(DICTIONARY_ZH_CN.stats.trendHourly).toBe('活跃时段 (08:00–23:00)');
    expect(DICTIONARY_EN.today.zonesCared).toBe("Today's Body Coverage");
  });

  it('names the six radar axes in both languages', () => {
    expect(DICTIONARY_EN.stats.axes.core_breath).toBe('Core & Breath');
    expect(DICTIONARY_ZH_CN.stats.axes.legs_energy).toBe('腿与活力');
  });
});

describe('normaliseLocale', () => {
  it.each([
    ['en', 'en'],
    ['EN', 'en'],
    ['en-US', 'en'],
    ['En-gb', 'en'],
    ['english', 'en'],
    ['zh-CN', 'zh-CN'],
    ['zh', 'zh-CN'],
    ['zh-TW', 'zh-CN'],
    ['fr', 'zh-CN'],
    ['e', 'zh-CN'],
    [' en', 'zh-CN'],
    ['', 'zh-CN'],
    [null, 'zh-CN'],
    [undefined, 'zh-CN'],
  ] as const)('%j gives %s', (value, locale) => {
    expect(normaliseLocale(value)).toBe(locale);
  });
});

describe('dictionaryFor', () => {
  it('gives English for "en" only and Chinese for anything else', () => {
    expect(dictionaryFor('en')).toBe(DICTIONARY_EN);
    for (const other of ['zh-CN', 'EN', 'en-US', 'fr', '']) {
      expect(dictionaryFor(other), other).toBe(DICTIONARY_ZH_CN);
    }
  });

  it('agrees with normaliseLocale on every stored value', () => {
    expect(dictionaryFor(normaliseLocale('EN')).nav.today).toBe('Overview');
    expect(dictionaryFor(normaliseLocale('zh-TW')).nav.today).toBe('概览');
  });
});
