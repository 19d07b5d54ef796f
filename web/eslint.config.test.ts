// @vitest-environment node
// The layout rules of eslint.config.js, tried on small sources placed in the
// folders they govern: each case lists the rules it must break (none when the
// import or access is allowed there).
import { ESLint } from 'eslint';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';

const WEB = fileURLToPath(new URL('.', import.meta.url));
const IMPORT = 'no-restricted-imports';
const SYNTAX = 'no-restricted-syntax';

let eslint: ESLint;
// The first lint loads the parser and every plugin: seconds on a busy machine,
// so it happens here, outside the cases' own time limit.
beforeAll(async () => {
  eslint = new ESLint({ cwd: WEB });
  await eslint.lintText('export {};\n', { filePath: `${WEB}src/app/warm.ts` });
}, 120_000);

async function rulesBroken(file: string, code: string): Promise<(string | null)[]> {
  const [result] = await eslint.lintText(code, { filePath: `${WEB}${file}` });
  return result?.messages.map((m) => m.ruleId) ?? [];
}

const importOf = (from: string) => `import { x } from '${from}';\nexport const y = x;\n`;

describe('folder import rules', () => {
  const cases: [string, string, string[]][] = [
    // The popup views and the exercise library never reach the dashboard or a screen.
    ['src/popup/ReminderHud.tsx', '../dashboard/useDashboard', [IMPORT]],
    ['src/popup/ReminderHud.tsx', '../screens/tabProps', [IMPORT]],
    ['src/popup/ReminderHud.tsx', '../popup/../dashboard/shellNav', [IMPORT]],
    ['src/exercise/stage/ExerciseStage.tsx', '../../dashboard/shellNav', [IMPORT]],
    ['src/exercise/figures/Figure.tsx', '../../screens/studio/StudioTab', [IMPORT]],
    ['src/popup/ReminderHud.tsx', '../exercise/stage/ExerciseStage', []],
    ['src/popup/BreakOverlay.tsx', '../ipc/IpcClient', []],
    ['src/exercise/library.ts', '../format', []],
    // Screens stay apart, through whichever path.
    ['src/screens/overview/OverviewTab.tsx', '../analytics/statsMath', [IMPORT]],
    ['src/screens/overview/OverviewTab.tsx', '../../screens/analytics/statsMath', [IMPORT]],
    ['src/screens/overview/OverviewTab.tsx', './../settings', [IMPORT]],
    ['src/screens/schedule/ScheduleTab.tsx', '../studio/StudioTab', [IMPORT]],
    ['src/screens/analytics/statsMath.test.ts', '../overview/OverviewTab', [IMPORT]],
    ['src/screens/overview/OverviewTab.tsx', '../tabProps', []],
    ['src/screens/overview/OverviewTab.tsx', '../../dashboard/shellNav', []],
    ['src/screens/settings/SettingsTab.tsx', '../../ipc/settings', []],
    // ...except the studio, which may open the schedule tab's task editor.
    ['src/screens/studio/StudioTab.tsx', '../schedule/TaskEditor', []],
    ['src/screens/studio/StudioTab.tsx', '../../screens/schedule/taskEditorState', []],
    ['src/screens/studio/StudioTab.tsx', '../schedule/ScheduleTab', [IMPORT]],
    ['src/screens/studio/StudioTab.tsx', '../schedule', [IMPORT]],
    ['src/screens/studio/StudioTab.tsx', '../overview/OverviewTab', [IMPORT]],
    // The dashboard holds the screens; the shared folders import no view.
    ['src/dashboard/TabContent.tsx', '../screens/studio/StudioTab', []],
    ['src/format/formatTrigger.ts', '../dashboard/appVersion', [IMPORT]],
    ['src/i18n/locale.ts', '../exercise/library', [IMPORT]],
    ['src/ipc/IpcClient.ts', '../popup/ReminderHud', [IMPORT]],
    ['src/design/icons.tsx', '../app/routes', [IMPORT]],
    ['src/format/formatTrigger.ts', '../i18n', []],
    // Test support stays out of the program.
    ['src/dashboard/useDashboard.ts', '../test/testBridge', [IMPORT]],
    ['src/ipc/IpcClient.ts', '../test/testFixtures', [IMPORT]],
    ['src/dashboard/useDashboard.test.ts', '../test/testBridge', []],
    ['src/screens/overview/OverviewTab.test.tsx', '../../test/testFixtures', []],
    ['src/test/testFixtures.ts', '../test/testBridge', []],
  ];
  it.each(cases)('%s importing %s breaks %j', async (file, from, broken) => {
    expect(await rulesBroken(file, importOf(from))).toEqual(broken);
  });
});

describe('page bridge access', () => {
  const cases: [string, string, string[]][] = [
    [
      'src/dashboard/useDashboard.ts',
      "import { pageBridge } from '../ipc/bridge';\nexport const b = pageBridge();\n",
      [IMPORT],
    ],
    [
      'src/screens/analytics/download.ts',
      "import * as bridge from '../../ipc/bridge';\nexport { bridge };\n",
      [IMPORT],
    ],
    ['src/dashboard/useDashboard.ts', "import { subscribe } from '../ipc/bridge';\nexport const s = subscribe;\n", []],
    ['src/popup/ReminderHud.tsx', 'export const b = window.__MORVANITH__;\n', [SYNTAX]],
    ['src/exercise/stage/sounds.ts', "export const b = Reflect.get(window, '__MORVANITH__');\n", [SYNTAX]],
    ['src/app/AppRouter.test.tsx', 'delete window.__MORVANITH__;\n', [SYNTAX]],
    ['src/ipc/mediaUrl.ts', 'export const b = window.__MORVANITH__;\n', []],
    ['src/ipc/mediaUrl.ts', "import { pageBridge } from './bridge';\nexport const b = pageBridge();\n", []],
    ['src/test/testBridge.ts', 'delete window.__MORVANITH__;\n', []],
  ];
  it.each(cases)('%s: %j breaks %j', async (file, code, broken) => {
    expect(await rulesBroken(file, code)).toEqual(broken);
  });
});

describe('hooks rules', () => {
  it('reports a hook called under a condition', async () => {
    const code = [
      "import { useState } from 'react';",
      'export function View({ on }: { on: boolean }) {',
      '  if (on) useState(0);',
      '  return null;',
      '}',
      '',
    ].join('\n');
    expect(await rulesBroken('src/dashboard/View.tsx', code)).toEqual(['react-hooks/rules-of-hooks']);
  });
});
