// The task editor's state, held by the schedule tab: the working copy, the
// editor error, the running imports, the drag highlight and the two fields
// whose text outlives a keystroke. Every opening and closing starts a new
// editor session; an import or save that answers after its session ended
// changes nothing.
import { useCallback, useRef, useState } from 'react';
import { useTexts } from '../../i18n';
import { clipboardImageFile, readClipboardMedia, type ClipboardMedia } from '../../ipc/clipboard';
import { IpcClient, type UploadFile } from '../../ipc/IpcClient';
import type { MediaAsset, ReminderTask } from '../../ipc/records';
import { INITIAL_TIME_TO_ADD, initialQuickStepsText, saveRefusal, taskToSave, withAssetsAdded } from './editorModel';
import { errorText } from './scheduleModel';

export interface TaskEditorState {
  /** The task being edited; none while the editor is closed. */
  working: ReminderTask | null;
  session: number;
  error: string | null;
  importsRunning: number;
  saving: boolean;
  dragHighlight: boolean;
  timeToAdd: string;
  quickStepsText: string;
}

export interface TaskEditorControls extends TaskEditorState {
  /** Opens the editor on a deep copy of the task. */
  open: (task: ReminderTask) => void;
  close: () => void;
  update: (change: (task: ReminderTask) => ReminderTask) => void;
  setTimeToAdd: (time: string) => void;
  setQuickStepsText: (text: string) => void;
  setDragHighlight: (on: boolean) => void;
  /** Whether a result of `session` still belongs to the open editor. */
  isCurrent: (session: number) => boolean;
  importFiles: (files: readonly UploadFile[]) => Promise<void>;
  importPaths: (paths: readonly string[]) => Promise<void>;
  /** Imports the files or the picture the host finds on the clipboard. */
  importClipboard: () => Promise<void>;
  save: () => Promise<void>;
}

/** `onSaved` runs after every successful save, whether the editor is still open or not. */
export function useTaskEditor(onSaved: () => void): TaskEditorControls {
  const texts = useTexts();
  const [working, setWorking] = useState<ReminderTask | null>(null);
  const [session, setSession] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [importsRunning, setImportsRunning] = useState(0);
  const [saving, setSaving] = useState(false);
  const [dragHighlight, setDragHighlight] = useState(false);
  const [timeToAdd, setTimeToAdd] = useState(INITIAL_TIME_TO_ADD);
  const [quickStepsText, setQuickStepsText] = useState('');
  // Read by answers that arrive later than the render that started them.
  const sessionRef = useRef(0);
  const workingRef = useRef<ReminderTask | null>(null);
  const importsRef = useRef(0);
  const savingRef = useRef(false);

  const startSession = useCallback((task: ReminderTask | null) => {
    sessionRef.current += 1;
    importsRef.current = 0;
    workingRef.current = task;
    setSession(sessionRef.current);
    setImportsRunning(0);
    setDragHighlight(false);
    setError(null);
    setQuickStepsText(task ? initialQuickStepsText(task) : '');
    setWorking(task);
  }, []);

  const open = useCallback((task: ReminderTask) => startSession(structuredClone(task)), [startSession]);
  const close = useCallback(() => startSession(null), [startSession]);

  const update = useCallback((change: (task: ReminderTask) => ReminderTask) => {
    const current = workingRef.current;
    if (!current) return;
    workingRef.current = change(current);
    setWorking(workingRef.current);
  }, []);

  const isCurrent = useCallback((s: number) => s === sessionRef.current, []);

  const setImports = useCallback((count: number) => {
    importsRef.current = Math.max(0, count);
    setImportsRunning(importsRef.current);
  }, []);

  // One batch: the items one after another; its assets join the task only
  // when every item came in and the editor is still the one that asked.
  const runImport = useCallback(
    async <T>(items: readonly T[], importOne: (item: T) => Promise<MediaAsset>) => {
      const mine = sessionRef.current;
      setError(null);
      setImports(importsRef.current + 1);
      try {
        const assets: MediaAsset[] = [];
        for (const item of items) assets.push(await importOne(item));
        if (isCurrent(mine)) update((task) => withAssetsAdded(task, assets));
      } catch (err) {
        if (isCurrent(mine)) setError(errorText(err));
      } finally {
        if (isCurrent(mine)) setImports(importsRef.current - 1);
      }
    },
    [isCurrent, setImports, update],
  );

  const importFiles = useCallback(
    (files: readonly UploadFile[]) => runImport(files, (f) => IpcClient.importUserMediaFile(f)),
    [runImport],
  );
  const importPaths = useCallback(
    (paths: readonly string[]) => runImport(paths, (p) => IpcClient.importUserMediaPath(p)),
    [runImport],
  );
  // Inside the program a paste carries no files: the host reads the
  // clipboard, and its files or picture come in as a drop or a pick would.
  const importClipboard = useCallback(async () => {
    const mine = sessionRef.current;
    let media: ClipboardMedia;
    try {
      media = await readClipboardMedia();
    } catch (err) {
      if (isCurrent(mine)) setError(errorText(err));
      return;
    }
    if (!isCurrent(mine)) return;
    if (media.paths && media.paths.length > 0) await importPaths(media.paths);
    else if (media.image) await importFiles([clipboardImageFile(media.image)]);
  }, [isCurrent, importPaths, importFiles]);

  const save = async () => {
    const task = workingRef.current;
    // One save at a time: a second Enter or click while the first is on its
    // way would store the task twice (twice a new rule, for a new one).
    if (!task || importsRef.current > 0 || savingRef.current) return;
    const mine = sessionRef.current;
    setError(null);
    const refusal = saveRefusal(task, texts.reminders.titleRequired);
    if (refusal) {
      setError(refusal);
      return;
    }
    savingRef.current = true;
    setSaving(true);
    try {
      await IpcClient.saveTask(taskToSave(task, texts.reminders.defaultNote));
    } catch (err) {
      if (isCurrent(mine)) setError(errorText(err));
      return;
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
    if (isCurrent(mine)) close();
    onSaved();
  };

  return {
    working,
    session,
    error,
    importsRunning,
    saving,
    dragHighlight,
    timeToAdd,
    quickStepsText,
    open,
    close,
    update,
    setTimeToAdd,
    setQuickStepsText,
    setDragHighlight,
    isCurrent,
    importFiles,
    importPaths,
    importClipboard,
    save,
  };
}
