import { afterEach, describe, expect, it, vi } from 'vitest';
import { disableAutostart, enableAutostart, isAutostartEnabled, setAutostart } from './autostart';
import { BROWSER_MODE_ERROR } from './invoke';
import { IpcClient, uploadFileNameHeader, type UploadFile } from './IpcClient';
import { installFakeBridge } from '../test/testBridge';
import { makeSettings, makeTask } from '../test/testFixtures';

afterEach(() => {
  delete window.__MORVANITH__;
});

type Case = [name: string, call: () => Promise<unknown>, cmd: string, args: Record<string, unknown> | undefined];

const settings = makeSettings({ language: 'en', sound_volume: 0.5 });
const task = makeTask({ id: '' });

const cases: Case[] = [
  ['getBootstrapData', () => IpcClient.getBootstrapData(), 'get_bootstrap_data', undefined],
  ['updateSettings', () => IpcClient.updateSettings(settings), 'update_settings', { newSettings: settings }],
  ['saveTask', () => IpcClient.saveTask(task), 'save_task', { task }],
  ['deleteTask', () => IpcClient.deleteTask('custom-1'), 'delete_task', { taskId: 'custom-1' }],
  ['setDndMinutes(30)', () => IpcClient.setDndMinutes(30), 'set_dnd_minutes', { minutes: 30 }],
  ['setDndMinutes(null)', () => IpcClient.setDndMinutes(null), 'set_dnd_minutes', { minutes: null }],
  [
    'triggerTaskNow without a routine',
    () => IpcClient.triggerTaskNow('builtin-kegel'),
    'trigger_task_now',
    { taskId: 'builtin-kegel', modeOverride: null },
  ],
  [
    'triggerTaskNow with a routine',
    () => IpcClient.triggerTaskNow('builtin-kegel', 'kegel-quick'),
    'trigger_task_now',
    { taskId: 'builtin-kegel', modeOverride: 'kegel-quick' },
  ],
  ['getActivePopup', () => IpcClient.getActivePopup(), 'get_active_popup', undefined],
  [
    'completePopupAction with only the required fields',
    () => IpcClient.completePopupAction({ taskId: 't', action: 'skip' }),
    'complete_popup_action',
    {
      sessionId: null,
      taskId: 't',
      action: 'skip',
      snoozeMinutes: null,
      waterMlAdded: null,
      progressDelta: null,
      trainedSeconds: null,
      modeName: null,
    },
  ],
  [
    'completePopupAction with every field',
    () =>
      IpcClient.completePopupAction({
        sessionId: 's-1',
        taskId: 't',
        action: 'complete',
        snoozeMinutes: 5,
        waterMlAdded: 250,
        progressDelta: 2,
        trainedSeconds: 90,
        modeName: 'Standard',
      }),
    'complete_popup_action',
    {
      sessionId: 's-1',
      taskId: 't',
      action: 'complete',
      snoozeMinutes: 5,
      waterMlAdded: 250,
      progressDelta: 2,
      trainedSeconds: 90,
      modeName: 'Standard',
    },
  ],
  [
    'completePopupAction keeps zeros and empty texts',
    () => IpcClient.completePopupAction({ taskId: 't', action: 'snooze', snoozeMinutes: 0, modeName: '' }),
    'complete_popup_action',
    {
      sessionId: null,
      taskId: 't',
      action: 'snooze',
      snoozeMinutes: 0,
      waterMlAdded: null,
      progressDelta: null,
      trainedSeconds: null,
      modeName: '',
    },
  ],
  ['quickLogWater', () => IpcClient.quickLogWater(250), 'quick_log_water', { ml: 250 }],
  [
    'quickLogTaskProgress without a delta',
    () => IpcClient.quickLogTaskProgress('builtin-hydration'),
    'quick_log_task_progress',
    { taskId: 'builtin-hydration', delta: null },
  ],
  [
    'quickLogTaskProgress with a delta',
    () => IpcClient.quickLogTaskProgress('builtin-hydration', 3),
    'quick_log_task_progress',
    { taskId: 'builtin-hydration', delta: 3 },
  ],
  [
    'logManualWorkout without a routine name',
    () => IpcClient.logManualWorkout({ kind: 'cervical', title: 'Neck', durationSecs: 60 }),
    'log_manual_workout',
    { kind: 'cervical', title: 'Neck', modeName: null, durationSecs: 60 },
  ],
  [
    'logManualWorkout with a routine name',
    () => IpcClient.logManualWorkout({ kind: 'kegel', title: 'Core', modeName: 'Quick', durationSecs: 45 }),
    'log_manual_workout',
    { kind: 'kegel', title: 'Core', modeName: 'Quick', durationSecs: 45 },
  ],
  [
    'importUserMediaPath',
    () => IpcClient.importUserMediaPath('/home/u/clip.mp4'),
    'import_user_media_path',
    { sourcePath: '/home/u/clip.mp4' },
  ],
  ['setHudSize', () => IpcClient.setHudSize(360, 276.5), 'set_hud_size', { width: 360, height: 276.5 }],
  [
    'playSynthAudio',
    () => IpcClient.playSynthAudio('preset', 'bowl', 0.72),
    'play_synth_audio',
    { kind: 'preset', id: 'bowl', volume: 0.72 },
  ],
  [
    'openDashboardFromHud without a kind',
    () => IpcClient.openDashboardFromHud(),
    'open_dashboard_from_hud',
    { kind: null },
  ],
  [
    'openDashboardFromHud with a kind',
    () => IpcClient.openDashboardFromHud('eye_rest'),
    'open_dashboard_from_hud',
    { kind: 'eye_rest' },
  ],
  ['exportBackupJson', () => IpcClient.exportBackupJson(), 'export_backup_json', undefined],
  ['checkAppUpdate', () => IpcClient.checkAppUpdate(), 'check_app_update', undefined],
  ['installAppUpdate', () => IpcClient.installAppUpdate(), 'install_app_update', undefined],
  ['quitAndRestartApp', () => IpcClient.quitAndRestartApp(), 'quit_and_restart_app', undefined],
  ['enableAutostart', () => enableAutostart(), 'autostart_enable', undefined],
  ['disableAutostart', () => disableAutostart(), 'autostart_disable', undefined],
  ['setAutostart(true)', () => setAutostart(true), 'autostart_enable', undefined],
  ['setAutostart(false)', () => setAutostart(false), 'autostart_disable', undefined],
  ['isAutostartEnabled', () => isAutostartEnabled(), 'autostart_is_enabled', undefined],
];

describe('IpcClient', () => {
  it.each(cases)('%s invokes %s with its argument object', async (_name, call, cmd, args) => {
    const fake = installFakeBridge();
    fake.onInvoke(() => 'ok');
    await expect(call()).resolves.toBe('ok');
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0]?.cmd).toBe(cmd);
    // Exact keys: an omitted optional argument is present as null.
    expect(fake.calls[0]?.args).toStrictEqual(args);
  });

  it('hands the native result back as it came', async () => {
    const fake = installFakeBridge();
    const result = { value: [1, 2, 3] };
    fake.onInvoke(() => result);
    await expect(IpcClient.exportBackupJson()).resolves.toBe(result);
  });

  it('rejects with the native error text unchanged', async () => {
    const fake = installFakeBridge();
    fake.onInvoke(() => {
      throw 'Task not found';
    });
    await expect(IpcClient.quickLogTaskProgress('nope')).rejects.toBe('Task not found');
  });

  it('fails every command in browser mode', async () => {
    await expect(IpcClient.getBootstrapData()).rejects.toBe(BROWSER_MODE_ERROR);
    await expect(IpcClient.setDndMinutes(null)).rejects.toBe(BROWSER_MODE_ERROR);
    await expect(isAutostartEnabled()).rejects.toBe(BROWSER_MODE_ERROR);
    await expect(IpcClient.importUserMediaFile(new File(['x'], 'a.png'))).rejects.toBe(BROWSER_MODE_ERROR);
  });
});

describe('raw media upload', () => {
  it('sends the file bytes as the raw body with the name header', async () => {
    const fake = installFakeBridge();
    const asset = { id: 'usr_0123456789ab' };
    fake.onInvokeRaw(() => asset);
    const file = new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 255])], 'photo.png', { type: 'image/png' });
    await expect(IpcClient.importUserMediaFile(file)).resolves.toBe(asset);
    expect(fake.calls).toHaveLength(0);
    expect(fake.rawCalls).toHaveLength(1);
    const call = fake.rawCalls[0]!;
    expect(call.cmd).toBe('import_user_media_raw');
    expect(call.headers).toStrictEqual({ 'x-file-name': 'photo.png', 'x-file-size': '6' });
    expect(call.body).toBeInstanceOf(Uint8Array);
    expect(Array.from(call.body as Uint8Array)).toEqual([0x89, 0x50, 0x4e, 0x47, 0, 255]);
  });

  it.each([
    ['photo.png', 'photo.png'],
    ['我的 视频.mp4', '%E6%88%91%E7%9A%84%20%E8%A7%86%E9%A2%91.mp4'],
    ['a&b=c?#%/d.gif', 'a%26b%3Dc%3F%23%25%2Fd.gif'],
    ["it's (1)!.webp", "it's%20(1)!.webp"],
    ['', 'upload'],
    [undefined, 'upload'],
  ])('encodes the name %j as %j', (name, header) => {
    expect(uploadFileNameHeader(name)).toBe(header);
  });

  it('names a blob without a file name "upload"', async () => {
    const fake = installFakeBridge();
    fake.onInvokeRaw(() => null);
    await IpcClient.importUserMediaFile(new Blob(['abc']));
    expect(fake.rawCalls[0]?.headers).toStrictEqual({ 'x-file-name': 'upload', 'x-file-size': '3' });
    expect(new TextDecoder().decode(fake.rawCalls[0]?.body as Uint8Array)).toBe('abc');
  });

  // A 2 GB file read into the page would grow it by gigabytes before the host
  // could refuse it: above the host's largest limit only its size is sent.
  it.each([
    [2 ** 31, false],
    [52_428_801, false],
    [52_428_800, true],
  ])('a file of %d bytes is read: %s', async (size, read) => {
    const fake = installFakeBridge();
    fake.onInvokeRaw(() => {
      throw 'File exceeds the 50 MB size limit.';
    });
    const arrayBuffer = vi.fn(() => Promise.resolve(new ArrayBuffer(4)));
    const file = { name: 'big.mp4', size, arrayBuffer } as unknown as UploadFile;
    await expect(IpcClient.importUserMediaFile(file)).rejects.toBe('File exceeds the 50 MB size limit.');
    expect(arrayBuffer).toHaveBeenCalledTimes(read ? 1 : 0);
    const call = fake.rawCalls[0]!;
    expect(call.headers).toStrictEqual({ 'x-file-name': 'big.mp4', 'x-file-size': String(size) });
    expect((call.body as Uint8Array).length).toBe(read ? 4 : 0);
  });

  it('rejects with the native error text of a failed import', async () => {
    const fake = installFakeBridge();
    fake.onInvokeRaw(() => {
      throw 'Unsupported media type';
    });
    await expect(IpcClient.importUserMediaFile(new File(['x'], 'x.txt'))).rejects.toBe('Unsupported media type');
  });
});
