// The title and subtitle a screen shows for a task.
import type { Locale } from '../i18n';
import type { ReminderTask } from '../ipc/records';
import { BUILTIN_COPY, type TaskCopy } from './builtinCopy';

/**
 * The built-in texts of the current language when the task's id is one of
 * the built-in tasks or presets, otherwise the task's own texts (what the
 * user typed for a custom task).
 */
export function localisedTaskCopy(task: Pick<ReminderTask, 'id' | 'title' | 'subtitle'>, locale: Locale): TaskCopy {
  if (Object.hasOwn(BUILTIN_COPY, task.id)) {
    const copy = BUILTIN_COPY[task.id]?.[locale];
    if (copy) return { title: copy.title, subtitle: copy.subtitle };
  }
  return { title: task.title, subtitle: task.subtitle };
}
