import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Locale } from '../../i18n';
import type { DragDropEvent } from '../../ipc/bridge';
import type { MediaAsset, ReminderTask } from '../../ipc/records';
import { installFakeBridge, type FakeBridge } from '../../test/testBridge';
import { testFeed } from '../../test/testFeed';
import { makeTask } from '../../test/testFixtures';
import { ScheduleTab } from './ScheduleTab';

let fake: FakeBridge;
let stored: ReminderTask[];
let onSave: (task: ReminderTask) => unknown;
let onImportPath: (path: string) => unknown;
let onImportRaw: () => unknown;
let dropHandlers: Set<(e: DragDropEvent) => void>;

const asset = (id: string, kind: MediaAsset['kind'] = 'image'): MediaAsset => ({
  id,
  kind,
  source: 'user_upload',
  mime: kind === 'video' ? 'video/webm' : 'image/png',
  local_rel_path: `user/${id.replace('usr_', '')}.${kind === 'video' ? 'webm' : 'png'}`,
  sha256: null,
  size_bytes: 10,
  loop_playback: true,
  muted: true,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  fake = installFakeBridge();
  stored = [
    makeTask({ id: 'builtin-wrist', kind: 'wrist' }),
    makeTask({ id: 'builtin-hydration', kind: 'hydration', water_ml_step: 250 }),
    makeTask({ id: 'preset-walk-restroom', builtin: false, kind: 'custom', title: 'Step Away Break' }),
    makeTask({ id: 'custom-1', builtin: false, kind: 'custom', title: 'Vitamins', subtitle: 'with water' }),
  ];
  onSave = (task) => {
    stored = [...stored, { ...task, id: task.id || 'custom-new' }];
    return stored;
  };
  let imported = 0;
  onImportPath = (path) =>
    asset(`usr_${(++imported).toString(16).padStart(12, '0')}`, path.endsWith('.webm') ? 'video' : 'image');
  onImportRaw = () => asset(`usr_${(++imported).toString(16).padStart(12, 'a')}`);
  fake.onInvoke((cmd, args) => {
    switch (cmd) {
      case 'save_task':
        return onSave(args!.task as ReminderTask);
      case 'import_user_media_path':
        return onImportPath(args!.sourcePath as string);
      case 'play_synth_audio':
        return null;
      default:
        throw `unexpected ${cmd}`;
    }
  });
  fake.onInvokeRaw(() => onImportRaw());
  dropHandlers = new Set();
  fake.bridge.onDragDrop = (handler) => {
    dropHandlers.add(handler);
    return () => dropHandlers.delete(handler);
  };
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  fake.uninstall();
});

function renderTab(locale: Locale = 'en') {
  const refreshes = vi.fn();
  function Dashboard() {
    const [tasks, setTasks] = useState(stored);
    return (
      <ScheduleTab
        locale={locale}
        tasks={tasks}
        soundVolume={0.6}
        focusEditTaskId={null}
        focusEditSeq={0}
        onFocusEditHandled={() => {}}
        onRefresh={async () => {
          refreshes();
          setTasks(stored);
        }}
      />
    );
  }
  const { Live } = testFeed();
  render(
    <Live>
      <Dashboard />
    </Live>,
  );
  return { refreshes };
}

const editor = () => screen.getByTestId('task-editor');
const inEditor = () => within(editor());
const saves = () => fake.callsOf('save_task').map((c) => c.args!.task as ReminderTask);
const openNewRule = () => fireEvent.click(screen.getByTestId('schedule-new-rule'));
const openRow = (id: string) =>
  fireEvent.click(
    within(screen.getAllByTestId('task-row').find((el) => el.dataset.taskId === id)!).getByTestId('task-row-edit'),
  );
const type = (testId: string, value: string) => fireEvent.change(inEditor().getByTestId(testId), { target: { value } });
const segment = (testId: string, label: string) =>
  fireEvent.click(within(inEditor().getByTestId(testId)).getByText(label));
const save = () => fireEvent.click(inEditor().getByTestId('editor-save'));
const dropEvent = (e: Partial<DragDropEvent> & Pick<DragDropEvent, 'type'>) =>
  act(() => {
    for (const h of [...dropHandlers]) h({ paths: [], position: null, ...e });
  });

describe('saving a new rule', () => {
  it.each([
    ['en', 'Title is required'],
    ['zh-CN', '请输入标题'],
  ] as const)('without a title it is refused in %s and nothing is sent', (locale, text) => {
    renderTab(locale);
    openNewRule();
    type('editor-title', '   ');
    save();
    expect(inEditor().getByTestId('editor-error').textContent).toBe(text);
    expect(saves()).toEqual([]);
  });

  it('sends the whole rule with the empty id, trimmed texts and the default note; then closes and refreshes', async () => {
    const { refreshes } = renderTab();
    openNewRule();
    expect(screen.getByRole('dialog', { name: 'New Rule' })).toBeTruthy();
    type('editor-title', '  Stand up  ');
    type('editor-note', '   ');
    fireEvent.change(inEditor().getByLabelText('Sound'), { target: { value: 'bowl' } });
    fireEvent.change(inEditor().getByLabelText('Presentation'), { target: { value: 'overlay' } });
    save();
    await waitFor(() => expect(screen.queryByTestId('task-editor')).toBeNull());
    expect(saves()).toEqual([
      {
        id: '',
        title: 'Stand up',
        subtitle: 'Take a brief pause and reset',
        builtin: false,
        kind: 'custom',
        icon: 'bell',
        enabled: true,
        trigger: { type: 'interval', every_minutes: 45, reset_on_idle: true },
        popup_intensity: 'overlay',
        sound: 'bowl',
        selected_mode_id: null,
        custom_workout: null,
        water_ml_step: null,
        custom_training: null,
        daily_goal: null,
      },
    ]);
    expect(refreshes).toHaveBeenCalledTimes(1);
  });

  it('cannot be sent twice while the first save is on its way', async () => {
    renderTab();
    const answer = deferred<ReminderTask[]>();
    onSave = () => answer.promise;
    openNewRule();
    type('editor-title', 'Once');
    save();
    const form = editor().querySelector('form')!;
    fireEvent.submit(form);
    fireEvent.submit(form);
    save();
    expect(saves()).toHaveLength(1);
    expect((inEditor().getByTestId('editor-save') as HTMLButtonElement).disabled).toBe(true);
    await act(async () => answer.resolve(stored));
    await waitFor(() => expect(screen.queryByTestId('task-editor')).toBeNull());
    expect(saves()).toHaveLength(1);
  });

  it('a refused save shows the text and keeps the editor open; the next attempt clears it', async () => {
    const { refreshes } = renderTab();
    onSave = () => {
      throw 'tasks.json: No space left on device';
    };
    openNewRule();
    type('editor-title', 'Water plants');
    save();
    await waitFor(() =>
      expect(inEditor().getByTestId('editor-error').textContent).toBe('tasks.json: No space left on device'),
    );
    expect((inEditor().getByTestId('editor-title') as HTMLInputElement).value).toBe('Water plants');

    const answer = deferred<ReminderTask[]>();
    onSave = () => answer.promise;
    save();
    await waitFor(() => expect(inEditor().queryByTestId('editor-error')).toBeNull());
    await act(async () => answer.resolve(stored));
    await waitFor(() => expect(screen.queryByTestId('task-editor')).toBeNull());
    expect(refreshes).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: 'an interval above 480', field: 'editor-every-minutes', value: '481' },
    { name: 'an interval of 2.5 minutes', field: 'editor-every-minutes', value: '2.5' },
    { name: 'a countdown above 300', field: 'editor-countdown-minutes', value: '301', trigger: 'Countdown' },
    { name: 'guided cycles above 30', field: 'editor-guided-cycles', value: '31', guided: true },
    { name: 'a step of 0 seconds', field: 'editor-step-secs', value: '0', guided: true },
    { name: 'a goal target above 100000', field: 'editor-goal-target', value: '100001', goal: 'Total Quota' },
    { name: 'a paced count of 201', field: 'editor-goal-paced-count', value: '201', goal: 'Paced Check-ins' },
  ])('$name stops the save at the form', ({ field, value, trigger, guided, goal }) => {
    renderTab();
    openNewRule();
    type('editor-title', 'Checked');
    if (trigger) segment('editor-trigger-type', trigger);
    if (guided) fireEvent.click(inEditor().getByRole('switch', { name: 'Enable guided timer steps' }));
    if (goal) segment('editor-goal-mode', goal);
    if (goal === 'Paced Check-ins') segment('editor-goal-paced-kind', 'Target daily sessions');
    type(field, value);
    save();
    expect(saves()).toEqual([]);
    expect((inEditor().getByTestId(field) as HTMLInputElement).validity.valid).toBe(false);
    // The page says which field and why, and puts the caret there.
    expect(inEditor().getByTestId('editor-range-hint').textContent).toMatch(/: enter a whole number from \d+ to \d+$/);
    expect(document.activeElement).toBe(inEditor().getByTestId(field));
  });

  it('says what is out of range in the page’s language, never through the web view’s own hint', () => {
    const formHint = vi.spyOn(HTMLFormElement.prototype, 'reportValidity');
    const fieldHint = vi.spyOn(HTMLInputElement.prototype, 'reportValidity');
    renderTab('zh-CN');
    openNewRule();
    type('editor-title', '维生素');
    type('editor-every-minutes', '481');
    save();
    expect(saves()).toEqual([]);
    expect(inEditor().getByRole('alert').textContent).toBe('间隔（分钟）：请输入 1 到 480 之间的整数');
    expect(formHint).not.toHaveBeenCalled();
    expect(fieldHint).not.toHaveBeenCalled();
    // Any change to the rule takes the hint away.
    type('editor-every-minutes', '480');
    expect(inEditor().queryByTestId('editor-range-hint')).toBeNull();
  });

  it('an emptied interval field counts as 1 minute', async () => {
    renderTab();
    openNewRule();
    type('editor-title', 'Often');
    type('editor-every-minutes', '');
    save();
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]!.trigger).toEqual({ type: 'interval', every_minutes: 1, reset_on_idle: true });
  });
});

describe('the trigger forms', () => {
  it('fixed times: defaults, adding in order, removing to none, the last weekday stays', async () => {
    renderTab();
    openNewRule();
    type('editor-title', 'Meds');
    segment('editor-trigger-type', 'Fixed Time');
    const chips = () =>
      inEditor()
        .queryAllByTestId('editor-time-chip')
        .map((c) => c.firstChild!.textContent);
    expect(chips()).toEqual(['10:30', '15:30']);
    expect((inEditor().getByTestId('editor-time-to-add') as HTMLInputElement).value).toBe('10:30');

    type('editor-time-to-add', '08:05');
    fireEvent.click(inEditor().getByTestId('editor-add-time'));
    fireEvent.click(inEditor().getByTestId('editor-add-time'));
    expect(chips()).toEqual(['08:05', '10:30', '15:30']);

    for (const time of ['08:05', '10:30', '15:30']) {
      fireEvent.click(inEditor().getByRole('button', { name: `Delete ${time}` }));
    }
    expect(chips()).toEqual([]);

    const days = () =>
      within(inEditor().getByTestId('editor-weekdays'))
        .getAllByRole('button')
        .filter((b) => b.getAttribute('aria-pressed') === 'true')
        .map((b) => b.dataset.day);
    expect(days()).toEqual(['1', '2', '3', '4', '5']);
    for (const day of ['Mon', 'Tue', 'Wed', 'Thu', 'Fri'])
      fireEvent.click(inEditor().getByRole('button', { name: day }));
    expect(days()).toEqual(['5']);
    fireEvent.click(inEditor().getByRole('button', { name: 'Sun' }));
    expect(days()).toEqual(['5', '7']);

    // Clicking the active segment starts the type afresh.
    segment('editor-trigger-type', 'Fixed Time');
    expect(chips()).toEqual(['10:30', '15:30']);
    expect(days()).toEqual(['1', '2', '3', '4', '5']);

    type('editor-time-to-add', '07:00');
    fireEvent.click(inEditor().getByTestId('editor-add-time'));
    save();
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]!.trigger).toEqual({
      type: 'fixed_time',
      times: ['07:00', '10:30', '15:30'],
      weekdays: [1, 2, 3, 4, 5],
    });
  });

  it('the time to add is kept for the next editor', () => {
    renderTab();
    openNewRule();
    segment('editor-trigger-type', 'Fixed Time');
    type('editor-time-to-add', '17:45');
    fireEvent.click(inEditor().getByTestId('editor-cancel'));
    openNewRule();
    segment('editor-trigger-type', 'Fixed Time');
    expect((inEditor().getByTestId('editor-time-to-add') as HTMLInputElement).value).toBe('17:45');
  });

  it('a countdown has no goal section, and switching to it deletes the goal', async () => {
    renderTab();
    openRow('builtin-wrist');
    segment('editor-goal-mode', 'Total Quota');
    expect(inEditor().getByTestId('editor-goal-target')).toBeTruthy();
    segment('editor-trigger-type', 'Countdown');
    expect(inEditor().queryByTestId('editor-goal')).toBeNull();
    type('editor-countdown-minutes', '0');
    expect((inEditor().getByTestId('editor-countdown-minutes') as HTMLInputElement).value).toBe('1');
    save();
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]).toMatchObject({ trigger: { type: 'countdown', duration_minutes: 1 }, daily_goal: null });
  });

  it('the idle switch and the goal’s reset switch belong to interval triggers', () => {
    renderTab();
    openRow('builtin-wrist');
    segment('editor-goal-mode', 'Total Quota');
    expect(inEditor().getByRole('switch', { name: 'Auto-reset when away from desk' })).toBeTruthy();
    expect(inEditor().getByTestId('editor-goal-reset-on-log')).toBeTruthy();
    segment('editor-trigger-type', 'Fixed Time');
    expect(inEditor().queryByRole('switch', { name: 'Auto-reset when away from desk' })).toBeNull();
    expect(inEditor().queryByTestId('editor-goal-reset-on-log')).toBeNull();
  });
});

describe('the daily goal', () => {
  it('a hydration quota: the step also sets the sip size; quick steps keep the typed text until left', async () => {
    renderTab();
    openRow('builtin-hydration');
    segment('editor-goal-mode', 'Total Quota');
    const steps = () => inEditor().getByTestId('editor-goal-quick-steps') as HTMLInputElement;
    expect(steps().value).toBe('150, 200, 300');
    expect((inEditor().getByTestId('editor-goal-step') as HTMLInputElement).value).toBe('250');

    type('editor-goal-quick-steps', '150，200 / 300, 400');
    expect(steps().value).toBe('150，200 / 300, 400');
    fireEvent.blur(steps());
    expect(steps().value).toBe('150, 200, 300');
    type('editor-goal-quick-steps', 'abc');
    type('editor-goal-step', '330');
    fireEvent.blur(inEditor().getByTestId('editor-goal-step'));
    fireEvent.blur(steps());
    expect(steps().value).toBe('330');
    type('editor-goal-target', '1800');
    save();
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]).toMatchObject({
      water_ml_step: 330,
      daily_goal: {
        mode: 'quota',
        target: 1800,
        unit: 'ml',
        default_step: 330,
        quick_steps: [330],
        stop_when_met: true,
        reset_timer_on_log: true,
        ledger_key: 'hydration',
      },
    });
  });

  it('paced check-ins: unlimited, then capped at the usual count, then none', async () => {
    renderTab();
    openRow('builtin-hydration');
    segment('editor-goal-mode', 'Paced Check-ins');
    expect(inEditor().queryByTestId('editor-goal-paced-count')).toBeNull();
    segment('editor-goal-paced-kind', 'Target daily sessions');
    expect((inEditor().getByTestId('editor-goal-paced-count') as HTMLInputElement).value).toBe('8');
    type('editor-goal-paced-count', '6');
    save();
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]!.daily_goal).toEqual({
      mode: 'paced',
      target_count: 6,
      stop_when_met: true,
      reset_timer_on_log: true,
      ledger_key: 'hydration',
    });
  });
});

describe('what each kind of task shows', () => {
  it.each([
    ['builtin-wrist', 'Edit Rule · Wrist & Tendon Glide'],
    ['preset-walk-restroom', 'Edit Rule · Step Away Break'],
  ])('%s: no title, note or media; trigger, goal, sound and presentation', (id, heading) => {
    renderTab();
    openRow(id);
    expect(screen.getByRole('dialog', { name: heading })).toBeTruthy();
    for (const part of ['editor-title', 'editor-note', 'editor-media'])
      expect(inEditor().queryByTestId(part)).toBeNull();
    for (const part of ['editor-trigger', 'editor-goal', 'editor-sound', 'editor-popup-mode']) {
      expect(inEditor().getByTestId(part)).toBeTruthy();
    }
  });

  it('the popup choice names the bottom-right corner in Chinese', () => {
    renderTab('zh-CN');
    openNewRule();
    const options = within(inEditor().getByTestId('editor-popup-mode')).getAllByRole('option');
    expect(options.map((o) => o.textContent)).toEqual(['右下角悬浮卡', '全屏沉浸遮罩']);
  });

  it.each([
    ['bowl', 0.6, [{ kind: 'preset', id: 'bowl', volume: 0.6 }]],
    ['mute', 0.6, []],
  ])('the sound preview of %s', (sound, _volume, expected) => {
    renderTab();
    openNewRule();
    fireEvent.change(inEditor().getByTestId('editor-sound'), { target: { value: sound } });
    fireEvent.click(inEditor().getByTestId('editor-sound-preview'));
    expect(fake.callsOf('play_synth_audio').map((c) => c.args)).toEqual(expected);
  });
});

describe('names of the controls that show no text', () => {
  it.each([
    [
      'en' as const,
      { close: 'Close', cancel: 'Cancel', sound: 'Sound', cue: 'Step 1 · Cue', media: 'Step 1 · Step media' },
    ],
    [
      'zh-CN' as const,
      { close: '关闭', cancel: '取消', sound: '提示音', cue: '步骤 1 · 动作节拍', media: '步骤 1 · 步骤素材' },
    ],
  ])('%s: the close button, a step’s cue and media lists each have a name of their own', (locale, names) => {
    stored = [
      ...stored,
      makeTask({
        id: 'custom-2',
        builtin: false,
        kind: 'custom',
        title: 'Shoulders',
        custom_training: {
          mode: 'guided',
          media_assets: [asset('usr_000000000001'), asset('usr_000000000002', 'video')],
          cycles: 1,
          phases: [{ id: 'p1', label: 'Lift', hint: '', duration_secs: 20, cue: 'focus', media_id: null }],
        },
      }),
    ];
    renderTab(locale);
    openRow('custom-2');
    expect(inEditor().getByRole('button', { name: names.close }).dataset.testid).toBe('editor-close');
    expect(inEditor().getAllByRole('button', { name: names.cancel })).toHaveLength(1);
    const lists = inEditor()
      .getAllByRole('combobox')
      .map((el) => el.getAttribute('aria-label') ?? (el as HTMLSelectElement).labels[0]?.textContent);
    expect(lists).toEqual(expect.arrayContaining([names.cue, names.media]));
    // The sound field's label names no other list.
    expect(lists.filter((name) => name?.includes(names.sound))).toEqual([names.sound]);
  });
});

describe('media of a custom rule', () => {
  const pick = (...names: string[]) =>
    fireEvent.change(inEditor().getByTestId('editor-file-picker'), {
      target: { files: names.map((n) => new File([new Uint8Array([1, 2, 3])], n)) },
    });
  const tiles = () =>
    inEditor()
      .queryAllByTestId('editor-media-tile')
      .map((t) => t.textContent);

  it('chosen files are uploaded one after another with their names and shown in order', async () => {
    renderTab();
    openNewRule();
    pick('a b.png', 'c&d.gif');
    await waitFor(() => expect(tiles()).toHaveLength(2));
    expect(fake.rawCalls.map((c) => [c.cmd, c.headers['x-file-name']])).toEqual([
      ['import_user_media_raw', 'a%20b.png'],
      ['import_user_media_raw', 'c%26d.gif'],
    ]);
    expect(tiles()[0]).toContain('1. Image');
    const img = inEditor().getAllByTestId('editor-media-tile')[0]!.querySelector('img')!;
    expect(img.getAttribute('src')).toMatch(/^mvmedia:\/\/localhost\/user%2F/);
  });

  it('a failed import shows its text and adds none of its batch', async () => {
    renderTab();
    openNewRule();
    let n = 0;
    onImportRaw = () => {
      n += 1;
      if (n === 2) throw 'Unsupported file format. Please upload PNG, JPG, WebP, SVG, GIF, MP4, WebM, or MOV.';
      return asset(`usr_00000000000${n}`);
    };
    pick('one.png', 'notes.txt', 'three.png');
    await waitFor(() => expect(inEditor().getByTestId('editor-error').textContent).toMatch(/^Unsupported file format/));
    expect(tiles()).toEqual([]);
    expect(fake.rawCalls).toHaveLength(2);
    expect((inEditor().getByTestId('editor-save') as HTMLButtonElement).disabled).toBe(false);
  });

  it('while importing the save waits; an upload that ends after the editor closed adds nothing', async () => {
    renderTab();
    openNewRule();
    const answer = deferred<MediaAsset>();
    onImportRaw = () => answer.promise;
    pick('slow.png');
    await waitFor(() => expect(inEditor().getByTestId('editor-save').textContent).toBe('Importing…'));
    expect((inEditor().getByTestId('editor-save') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(inEditor().getByTestId('editor-close'));
    openNewRule();
    await act(async () => answer.resolve(asset('usr_late00000000')));
    expect(tiles()).toEqual([]);
    expect(inEditor().getByTestId('editor-save').textContent).toBe('Save');
  });

  it('files dropped in the program arrive as paths and are imported by path; the highlight follows the drag', async () => {
    renderTab();
    openNewRule();
    const zone = () => inEditor().getByTestId('editor-drop-zone');
    expect(dropHandlers.size).toBe(1);
    dropEvent({ type: 'enter', position: { x: 5, y: 5 } });
    expect(zone().className).toContain('bg-(--mv-accent-tint)');
    dropEvent({ type: 'leave' });
    expect(zone().className).not.toContain('bg-(--mv-accent-tint)');
    dropEvent({ type: 'over', position: { x: 6, y: 6 } });
    dropEvent({ type: 'drop', paths: ['/home/me/Pictures/stretch.png', '/home/me/clip.webm'] });
    expect(zone().className).not.toContain('bg-(--mv-accent-tint)');
    await waitFor(() => expect(tiles()).toHaveLength(2));
    expect(fake.callsOf('import_user_media_path').map((c) => c.args)).toEqual([
      { sourcePath: '/home/me/Pictures/stretch.png' },
      { sourcePath: '/home/me/clip.webm' },
    ]);
    expect(tiles()[1]).toContain('2. Video');

    type('editor-title', 'Stretch');
    save();
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]!.custom_training).toMatchObject({
      mode: 'display_only',
      media_assets: [{ kind: 'image' }, { kind: 'video', local_rel_path: 'user/000000000002.webm' }],
    });
    // Closed: the listener went with the editor.
    await waitFor(() => expect(screen.queryByTestId('task-editor')).toBeNull());
    expect(dropHandlers.size).toBe(0);
  });

  it('drops are listened to only while a custom rule is open', () => {
    renderTab();
    openRow('builtin-wrist');
    expect(dropHandlers.size).toBe(0);
    fireEvent.click(inEditor().getByTestId('editor-close'));
    openRow('custom-1');
    expect(dropHandlers.size).toBe(1);
    fireEvent.click(inEditor().getByTestId('editor-close'));
    expect(dropHandlers.size).toBe(0);
  });

  it('pasted files are uploaded as they come', async () => {
    renderTab();
    openNewRule();
    const file = new File([new Uint8Array([9])], 'shot.png');
    const withFiles = fireEvent.paste(inEditor().getByTestId('editor-title'), { clipboardData: { files: [file] } });
    expect(withFiles).toBe(false);
    await waitFor(() => expect(tiles()).toHaveLength(1));
    expect(fake.callsOf('read_clipboard_media')).toHaveLength(0);
  });

  // The engine hands the page no clipboard files: the host reads them.
  it.each([
    { held: 'copied files', answer: { paths: ['/home/me/a.png', '/home/me/b%E9.webm'] }, tiles: 2 },
    {
      held: 'a picture',
      answer: { image: { mime: 'image/png', name: 'clipboard.png', base64: 'iVBORw==' } },
      tiles: 1,
    },
    { held: 'nothing usable', answer: {}, tiles: 0 },
  ])("a paste inside the program imports $held from the host's clipboard", async ({ answer, tiles: count }) => {
    fake.onInvoke((cmd, args) => {
      if (cmd === 'read_clipboard_media') return answer;
      if (cmd === 'import_user_media_path') return onImportPath(args!.sourcePath as string);
      throw `unexpected ${cmd}`;
    });
    renderTab();
    openNewRule();
    const pasted = fireEvent.paste(inEditor().getByTestId('editor-title'), { clipboardData: { files: [], types: [] } });
    expect(pasted).toBe(false);
    await waitFor(() => expect(fake.callsOf('read_clipboard_media')).toHaveLength(1));
    await waitFor(() => expect(tiles()).toHaveLength(count));
    expect(fake.callsOf('import_user_media_path').map((c) => c.args!.sourcePath)).toEqual(answer.paths ?? []);
    expect(fake.rawCalls.map((c) => [c.headers['x-file-name'], [...(c.body as Uint8Array)]])).toEqual(
      answer.image ? [['clipboard.png', [0x89, 0x50, 0x4e, 0x47]]] : [],
    );
    expect(screen.queryByTestId('editor-error')).toBeNull();
  });

  it('text pasted into a field stays text; a failed clipboard read shows its error', async () => {
    fake.onInvoke(() => {
      throw 'the clipboard is gone';
    });
    renderTab();
    openNewRule();
    const text = { files: [], types: ['text/plain'], getData: () => 'Stretch' };
    expect(fireEvent.paste(inEditor().getByTestId('editor-title'), { clipboardData: text })).toBe(true);
    expect(fake.callsOf('read_clipboard_media')).toHaveLength(0);

    fireEvent.paste(inEditor().getByTestId('editor-drop-zone'), { clipboardData: { ...text, types: ['text/plain'] } });
    await waitFor(() => expect(inEditor().getByTestId('editor-error').textContent).toBe('the clipboard is gone'));
  });

  it('media tiles move and go; a removed medium leaves its steps on the primary one', async () => {
    renderTab();
    openNewRule();
    pick('a.png', 'b.png', 'c.png');
    await waitFor(() => expect(tiles()).toHaveLength(3));
    const ids = () =>
      inEditor()
        .getAllByTestId('editor-media-tile')
        .map((t) => t.querySelector('img')!.getAttribute('src')!.slice(-8, -4));
    const first = ids();
    expect(inEditor().queryByRole('button', { name: 'Move earlier: 1. Image' })).toBeNull();
    fireEvent.click(inEditor().getByRole('button', { name: 'Move later: 1. Image' }));
    expect(ids()).toEqual([first[1], first[0], first[2]]);

    fireEvent.click(inEditor().getByRole('switch', { name: 'Enable guided timer steps' }));
    const mediaList = () => inEditor().getByTestId('editor-step-media') as HTMLSelectElement;
    expect([...mediaList().options].map((o) => o.textContent)).toEqual([
      'Primary media',
      'Media 1 · Image',
      'Media 2 · Image',
      'Media 3 · Image',
    ]);
    fireEvent.change(mediaList(), { target: { value: mediaList().options[3]!.value } });
    fireEvent.click(inEditor().getByRole('button', { name: 'Delete 3. Image' }));
    expect(tiles()).toHaveLength(2);
    expect(mediaList().value).toBe('');
  });
});

describe('guided steps', () => {
  it('turning them on gives a first step named after the rule; steps are added, changed and removed', async () => {
    renderTab();
    openNewRule();
    type('editor-title', 'Desk yoga');
    const guided = () => inEditor().getByRole('switch', { name: 'Enable guided timer steps' });
    fireEvent.click(guided());
    const labels = () =>
      inEditor()
        .getAllByTestId('editor-step-label')
        .map((i) => (i as HTMLInputElement).value);
    expect(labels()).toEqual(['Desk yoga']);
    expect(inEditor().queryByTestId('editor-step-remove')).toBeNull();

    fireEvent.click(inEditor().getByTestId('editor-guided-add-step'));
    fireEvent.click(inEditor().getByTestId('editor-guided-add-step'));
    expect(labels()).toEqual(['Desk yoga', 'Step 2', 'Step 3']);
    fireEvent.click(inEditor().getByRole('button', { name: 'Delete Step 2' }));
    expect(labels()).toEqual(['Desk yoga', 'Step 3']);

    const step = inEditor().getAllByTestId('editor-step')[1]!;
    fireEvent.change(within(step).getByTestId('editor-step-label'), { target: { value: 'Breathe' } });
    fireEvent.change(within(step).getByTestId('editor-step-secs'), { target: { value: '45' } });
    fireEvent.change(within(step).getByTestId('editor-step-cue'), { target: { value: 'hold' } });
    fireEvent.change(within(step).getByTestId('editor-step-hint'), { target: { value: 'slowly' } });
    type('editor-guided-cycles', '3');
    save();
    await waitFor(() => expect(saves()).toHaveLength(1));
    const training = saves()[0]!.custom_training!;
    expect(training).toMatchObject({ mode: 'guided', cycles: 3, media_assets: [] });
    expect(training.phases.map(({ id: _id, ...rest }) => rest)).toEqual([
      { label: 'Desk yoga', hint: '', duration_secs: 30, cue: 'focus', media_id: null },
      { label: 'Breathe', hint: 'slowly', duration_secs: 45, cue: 'hold', media_id: null },
    ]);
    expect(training.phases[0]!.id).toMatch(/^phase-\d+$/);
    expect(training.phases[1]!.id).toMatch(/^phase-\d+-3$/);
  });

  it('turned off they are kept but not run', async () => {
    renderTab();
    openNewRule();
    type('editor-title', 'Later');
    const guided = () => inEditor().getByRole('switch', { name: 'Enable guided timer steps' });
    fireEvent.click(guided());
    fireEvent.click(guided());
    expect(inEditor().queryByTestId('editor-step')).toBeNull();
    save();
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]!.custom_training).toMatchObject({ mode: 'display_only', phases: [{ label: 'Later' }] });
  });
});
