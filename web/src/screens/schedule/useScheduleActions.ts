// The schedule tab's own changes: switching a task, applying a care plan,
// toggling a habit preset, deleting a rule and previewing a task. Each saves
// whole tasks through the native side and then asks the dashboard to read
// everything again.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { CarePlan, HabitPreset } from '../../exercise';
import { IpcClient } from '../../ipc/IpcClient';
import type { ReminderTask } from '../../ipc/records';
import type { Refresh } from '../tabProps';
import { errorText, nextPlanSave, presetToggleTask } from './scheduleModel';

export interface ScheduleActions {
  pageError: string | null;
  clearPageError: () => void;
  /** The care plan whose saves are running. */
  applyingPlan: string | null;
  toggleTask: (task: ReminderTask, on: boolean) => Promise<void>;
  applyPlan: (plan: CarePlan) => Promise<void>;
  togglePreset: (preset: HabitPreset) => Promise<void>;
  deleteTask: (taskId: string) => Promise<void>;
  preview: (taskId: string) => Promise<void>;
}

export function useScheduleActions(tasks: ReminderTask[], onRefresh: Refresh): ScheduleActions {
  const [pageError, setPageError] = useState<string | null>(null);
  const [applyingPlan, setApplyingPlan] = useState<string | null>(null);
  const applying = useRef(false);
  // The newest task list known: the dashboard's, or the one the last save
  // answered with, whichever came later. A run of saves works from it, so a
  // task that changed on the native side meanwhile (a countdown that switched
  // itself off) is saved as it is now, not as it was when the run began.
  const latest = useRef(tasks);
  useEffect(() => {
    latest.current = tasks;
  }, [tasks]);

  const clearPageError = useCallback(() => setPageError(null), []);

  const save = async (task: ReminderTask) => {
    latest.current = await IpcClient.saveTask(task);
  };

  const toggleTask = async (task: ReminderTask, on: boolean) => {
    setPageError(null);
    try {
      await save({ ...task, enabled: on });
    } catch (err) {
      setPageError(errorText(err));
      return;
    }
    await onRefresh();
  };

  const applyPlan = async (plan: CarePlan) => {
    if (applying.current) return;
    applying.current = true;
    setPageError(null);
    setApplyingPlan(plan.id);
    const done = new Set<string>();
    try {
      for (let next = nextPlanSave(plan, latest.current, done); next; next = nextPlanSave(plan, latest.current, done)) {
        done.add(next.id);
        await save(next);
      }
    } catch (err) {
      // The saves already made stay; the rest are not tried.
      setPageError(errorText(err));
    } finally {
      applying.current = false;
      setApplyingPlan(null);
    }
    await onRefresh();
  };

  const togglePreset = async (preset: HabitPreset) => {
    setPageError(null);
    try {
      await save(presetToggleTask(preset, latest.current));
    } catch (err) {
      setPageError(errorText(err));
      return;
    }
    await onRefresh();
  };

  const deleteTask = async (taskId: string) => {
    try {
      latest.current = await IpcClient.deleteTask(taskId);
    } catch {
      // A failed delete leaves the list as it is; nothing to tell.
      return;
    }
    await onRefresh();
  };

  const preview = async (taskId: string) => {
    try {
      await IpcClient.triggerTaskNow(taskId);
    } catch {
      // The popup simply does not appear.
    }
  };

  return { pageError, clearPageError, applyingPlan, toggleTask, applyPlan, togglePreset, deleteTask, preview };
}
