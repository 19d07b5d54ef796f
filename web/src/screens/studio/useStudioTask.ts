// The built-in reminder of the kind on show, and the studio's changes to it.
// Each change saves the whole task with one field changed and asks the
// dashboard to read everything again; a failure leaves the page as it was.
import { useEffect, useRef } from 'react';
import { exerciseKindInfo, type ExerciseKind } from '../../exercise';
import { IpcClient } from '../../ipc/IpcClient';
import type { ReminderTask } from '../../ipc/records';
import type { Refresh } from '../tabProps';

export interface StudioTask {
  /** The kind's built-in task; none when the list lacks it. */
  task: ReminderTask | undefined;
  taskId: string;
  /** Saves the task as `change` makes it from the newest copy known; `change` returns the task itself for no change. */
  save: (change: (task: ReminderTask) => ReminderTask) => Promise<void>;
  /** Shows a routine of the kind as a popup at once. */
  start: (routineId: string) => Promise<void>;
}

export function useStudioTask(tasks: ReminderTask[], kind: ExerciseKind, onRefresh: Refresh): StudioTask {
  const taskId = exerciseKindInfo(kind)?.taskId ?? '';
  const task = tasks.find((t) => t.id === taskId);
  // The newest list known: the dashboard's or the last save's answer.
  const latest = useRef(tasks);
  useEffect(() => {
    latest.current = tasks;
  }, [tasks]);

  // Saves run one after another, each from the answer of the one before,
  // so that two quick edits of the rhythm both land.
  const queue = useRef<Promise<void>>(Promise.resolve());
  const saveNow = async (change: (task: ReminderTask) => ReminderTask) => {
    const current = latest.current.find((t) => t.id === taskId);
    if (!current) return;
    const next = change(current);
    // Nothing changed (the same value typed again): nothing to store.
    if (next === current) return;
    try {
      latest.current = await IpcClient.saveTask(next);
    } catch {
      // The controls keep showing what is stored.
      return;
    }
    await onRefresh();
  };
  const save = (change: (task: ReminderTask) => ReminderTask) => {
    queue.current = queue.current.then(() => saveNow(change));
    return queue.current;
  };

  const start = async (routineId: string) => {
    try {
      await IpcClient.triggerTaskNow(taskId, routineId);
    } catch {
      // No popup; nothing to tell.
    }
  };

  return { task, taskId, save, start };
}
