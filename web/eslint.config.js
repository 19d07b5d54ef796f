// Lint for the page and its browser tests. Besides the usual rules it keeps
// the layout of src/ honest: which folders may import which, and that only
// ipc/ reaches the host's page bridge. Every import here is relative, so the
// rules match the folder names an import path walks through.
import js from '@eslint/js';
import prettier from 'eslint-config-prettier';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import { defineConfig, globalIgnores } from 'eslint/config';
import tseslint from 'typescript-eslint';

// Tools, servers and browser tests that run under node; everything else runs
// in a page.
const NODE_FILES = ['**/*.config.{js,ts}', '**/*.config.test.ts', '**/*.mjs'];

const SCREENS = ['overview', 'analytics', 'settings', 'schedule', 'studio'];
const TESTS = ['src/**/*.test.ts', 'src/**/*.test.tsx'];

/** An import path that enters src/<folder> (or one of several), written from anywhere in src/. */
const enters = (...folders) => `(^|/)(${folders.join('|')})(/|$)`;

/** From inside another screen's folder: a path into one of these screen folders. */
const entersScreen = (screens, rest = '(/|$)') =>
  `^(\\./)?\\.\\./(${screens.join('|')})${rest}|(^|/)screens/(${screens.join('|')})${rest}`;

const TEST_SUPPORT = {
  regex: enters('test'),
  message: 'test/ holds test support: only tests import it.',
};

const VIEWS_STAY_APART = {
  regex: enters('dashboard', 'screens'),
  message: 'exercise/ and popup/ run in the popup windows too: they never import dashboard/ or screens/.',
};

const FOUNDATION_STAYS_BELOW = {
  regex: enters('app', 'dashboard', 'screens', 'popup', 'exercise'),
  message: 'ipc/, i18n/, design/ and format/ serve every view: they import none of them.',
};

const RAW_BRIDGE = {
  regex: '(^|/)ipc/bridge$',
  importNames: ['pageBridge'],
  message: "Only ipc/ touches the host's page bridge: use IpcClient, subscribe or isDesktopShell.",
};

const otherScreens = (screen) => ({
  regex: entersScreen(SCREENS.filter((s) => s !== screen && !(screen === 'studio' && s === 'schedule'))),
  message: 'Screens never import each other (the studio may use the schedule tab’s task editor).',
});

// The studio opens reminders in the schedule tab's editor; everything else in
// that folder is the schedule tab's own.
const SCHEDULE_BEYOND_EDITOR = {
  regex: entersScreen(['schedule'], '(/(?![^/]*[Ee]ditor)|$)'),
  message: 'From the schedule tab the studio imports only its task editor.',
};

/** The import rules of each folder of src/; a file matches exactly one. */
const FOLDERS = [
  { files: ['src/app/**'], patterns: [RAW_BRIDGE] },
  { files: ['src/dashboard/**'], patterns: [RAW_BRIDGE] },
  { files: ['src/popup/**', 'src/exercise/**'], patterns: [VIEWS_STAY_APART, RAW_BRIDGE] },
  { files: ['src/screens/*'], patterns: [RAW_BRIDGE] },
  ...SCREENS.map((screen) => ({
    files: [`src/screens/${screen}/**`],
    patterns: [otherScreens(screen), ...(screen === 'studio' ? [SCHEDULE_BEYOND_EDITOR] : []), RAW_BRIDGE],
  })),
  { files: ['src/i18n/**', 'src/design/**', 'src/format/**'], patterns: [FOUNDATION_STAYS_BELOW, RAW_BRIDGE] },
  { files: ['src/ipc/**'], patterns: [FOUNDATION_STAYS_BELOW] },
  { files: ['src/test/**'], patterns: [], testSupport: true },
];

/** The tests among the files of a folder glob ("src/x/**" or "src/x/*"). */
const testsOf = (glob) => (glob.endsWith('/**') ? `${glob}/*.test.{ts,tsx}` : `${glob}.test.{ts,tsx}`);

// A later block replaces the options of an earlier one for the same rule, so
// each folder gets one block for its sources and one for its tests, each
// with the whole list.
const importRules = FOLDERS.flatMap(({ files, patterns, testSupport }) => [
  {
    files,
    ignores: TESTS,
    rules: { 'no-restricted-imports': ['error', { patterns: testSupport ? patterns : [...patterns, TEST_SUPPORT] }] },
  },
  { files: files.map(testsOf), rules: { 'no-restricted-imports': ['error', { patterns }] } },
]);

const BRIDGE_MESSAGE = "Only ipc/ touches the host's page bridge (test/ stands in for the host in tests).";

export default defineConfig(
  globalIgnores(['dist/', 'node_modules/', 'coverage/']),
  {
    files: ['**/*.{js,mjs,ts,tsx}'],
    extends: [js.configs.recommended],
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [tseslint.configs.recommended],
    rules: {
      // Parameters kept for a contract or a later use are marked with "_".
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    ignores: NODE_FILES,
    extends: [reactHooks.configs.flat.recommended],
    languageOptions: { globals: globals.browser },
  },
  { files: NODE_FILES, languageOptions: { globals: globals.node } },
  ...importRules,
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/ipc/**', 'src/test/**'],
    rules: {
      'no-restricted-syntax': [
        'error',
        { selector: 'Identifier[name="__MORVANITH__"]', message: BRIDGE_MESSAGE },
        { selector: 'Literal[value="__MORVANITH__"]', message: BRIDGE_MESSAGE },
      ],
    },
  },
  // What a browser test hands to page.evaluate runs in the page.
  { files: ['**/*.mjs'], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
  { files: ['e2e/**'], rules: { 'no-unused-vars': ['error', { caughtErrors: 'none' }] } },
  { files: ['e2e/bridge-shim.js'], languageOptions: { sourceType: 'script', globals: globals.browser } },
  prettier,
);
