// The modal form in which one reminder is changed: a custom rule's texts,
// media and guided steps, and for every task its trigger, daily goal, sound
// and presentation. It edits the working copy the schedule tab holds and
// sends the whole task when saved.
import { useEffect, useId, useState, type FormEvent } from 'react';
import { Volume2, X } from '../../design';
import { playPresetSound } from '../../exercise/stage';
import { SOUND_OPTIONS } from '../../exercise';
import { localisedTaskCopy } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import { isDesktopShell, subscribeDragDrop } from '../../ipc/bridge';
import { pasteMayHoldMedia } from '../../ipc/clipboard';
import { firstFieldOutOfRange } from '../fieldLimits';
import { FieldLabel } from './editorFields';
import { GoalFields } from './GoalFields';
import { MediaSection } from './MediaSection';
import { taskClass } from './scheduleModel';
import { TriggerFields } from './TriggerFields';
import type { TaskEditorControls } from './useTaskEditor';

interface TaskEditorProps {
  editor: TaskEditorControls;
  /** The cue volume, 0 while sound is off. */
  soundVolume: number;
}

export function TaskEditor({ editor, soundVolume }: TaskEditorProps) {
  const texts = useTexts();
  const t = texts.reminders;
  const locale = useLocale();
  const titleId = useId();
  const ids = { title: useId(), subtitle: useId(), sound: useId(), popup: useId() };
  const [outOfRange, setOutOfRange] = useState<{ task: object; message: string } | null>(null);
  const task = editor.working;
  const custom = task !== null && taskClass(task) === 'custom';

  // Inside the program, files dropped from the file manager arrive from the
  // web view as paths. The listener belongs to this editor session: a drop
  // reported after the editor closed or moved on imports nothing.
  const { session, isCurrent, setDragHighlight, importPaths } = editor;
  const taskId = task?.id;
  const builtin = task?.builtin;
  useEffect(() => {
    if (!custom || !isDesktopShell()) return;
    return subscribeDragDrop((e) => {
      if (!isCurrent(session)) return;
      if (e.type === 'enter' || e.type === 'over') setDragHighlight(true);
      else if (e.type === 'leave') setDragHighlight(false);
      else {
        setDragHighlight(false);
        if (e.paths.length > 0) void importPaths(e.paths);
      }
    });
  }, [custom, session, taskId, builtin, isCurrent, setDragHighlight, importPaths]);

  if (!task) return null;
  // The hint stays until the working copy changes (any edit, or another editor).
  const rangeHint = outOfRange?.task === task ? outOfRange.message : null;
  const busy = editor.importsRunning > 0;
  const heading = task.id ? `${t.editRule} · ${localisedTaskCopy(task, locale).title}` : t.newRule;

  const submit = (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // A value outside a field's limits stops the save; the page says why.
    const outOfRange = firstFieldOutOfRange(e.currentTarget, texts);
    if (outOfRange) {
      setOutOfRange({ task, message: outOfRange.message });
      outOfRange.field.focus();
      return;
    }
    void editor.save();
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/35 p-6 backdrop-blur-[2px]">
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-testid="task-editor"
        className="mv-card flex max-h-full w-full max-w-[520px] flex-col overflow-hidden"
      >
        <form
          className="flex min-h-0 flex-col"
          noValidate
          onSubmit={submit}
          onPaste={(e) => {
            if (!custom || busy) return;
            const files = [...e.clipboardData.files];
            if (files.length > 0) {
              e.preventDefault();
              void editor.importFiles(files);
            } else if (isDesktopShell() && pasteMayHoldMedia(e.clipboardData, e.target)) {
              e.preventDefault();
              void editor.importClipboard();
            }
          }}
        >
          <header className="flex items-center justify-between gap-3 border-b border-(--mv-border) px-5 py-3.5">
            <h2 id={titleId} className="min-w-0 truncate text-[15px] font-semibold">
              {heading}
            </h2>
            <button
              type="button"
              className="mv-btn-ghost h-7 w-7 shrink-0"
              aria-label={t.closeEditor}
              data-testid="editor-close"
              onClick={editor.close}
            >
              <X size={16} aria-hidden />
            </button>
          </header>

          <div className="flex max-h-[75vh] flex-col gap-5 overflow-y-auto px-5 py-4">
            {editor.error && (
              <div
                role="alert"
                data-testid="editor-error"
                className="rounded-[10px] border border-(--mv-warn-border) bg-(--mv-warn-tint) px-3.5 py-2 text-[12.5px] text-(--mv-warn)"
              >
                {editor.error}
              </div>
            )}
            {rangeHint && (
              <div
                role="alert"
                data-testid="editor-range-hint"
                className="rounded-[10px] border border-(--mv-warn-border) bg-(--mv-warn-tint) px-3.5 py-2 text-[12.5px] text-(--mv-warn)"
              >
                {rangeHint}
              </div>
            )}

            {custom && (
              <>
                <div className="flex flex-col gap-3">
                  {(['title', 'subtitle'] as const).map((field) => {
                    const title = field === 'title';
                    return (
                      <div key={field}>
                        <FieldLabel htmlFor={ids[field]}>{title ? t.titleField : t.noteField}</FieldLabel>
                        <input
                          id={ids[field]}
                          data-testid={title ? 'editor-title' : 'editor-note'}
                          className="mv-input h-9 w-full px-3 text-[13px]"
                          placeholder={title ? t.titlePlaceholder : t.notePlaceholder}
                          value={task[field]}
                          onChange={(e) => {
                            const text = e.target.value;
                            editor.update((task) => ({ ...task, [field]: text }));
                          }}
                        />
                      </div>
                    );
                  })}
                </div>
                <MediaSection editor={editor} task={task} />
              </>
            )}

            <TriggerFields
              task={task}
              update={editor.update}
              timeToAdd={editor.timeToAdd}
              setTimeToAdd={editor.setTimeToAdd}
            />

            {task.trigger.type !== 'countdown' && (
              <GoalFields
                task={task}
                update={editor.update}
                stepsText={editor.quickStepsText}
                setStepsText={editor.setQuickStepsText}
              />
            )}

            <div className="grid grid-cols-2 gap-3">
              <div>
                <FieldLabel htmlFor={ids.sound}>{t.soundField}</FieldLabel>
                <div className="flex gap-1.5">
                  <select
                    id={ids.sound}
                    data-testid="editor-sound"
                    className="mv-input h-9 min-w-0 flex-1 px-2 text-[13px]"
                    value={task.sound}
                    onChange={(e) => {
                      const sound = e.target.value;
                      editor.update((task) => ({ ...task, sound }));
                    }}
                  >
                    {SOUND_OPTIONS(locale).map((option) => (
                      <option key={option.id} value={option.id}>
                        {option.name}
                      </option>
                    ))}
                  </select>
                  <button
                    type="button"
                    className="mv-btn-secondary h-9 w-9 shrink-0"
                    aria-label={`${texts.common.preview} · ${t.soundField}`}
                    title={texts.common.preview}
                    data-testid="editor-sound-preview"
                    onClick={() => playPresetSound(task.sound, soundVolume)}
                  >
                    <Volume2 size={15} aria-hidden />
                  </button>
                </div>
              </div>
              <div>
                <FieldLabel htmlFor={ids.popup}>{t.popupMode}</FieldLabel>
                <select
                  id={ids.popup}
                  data-testid="editor-popup-mode"
                  className="mv-input h-9 w-full px-2 text-[13px]"
                  value={task.popup_intensity}
                  onChange={(e) => {
                    const popup_intensity = e.target.value;
                    editor.update((task) => ({ ...task, popup_intensity }));
                  }}
                >
                  <option value="hud">{t.popupHud}</option>
                  <option value="overlay">{t.popupOverlay}</option>
                </select>
              </div>
            </div>
          </div>

          <footer className="flex justify-end gap-2 border-t border-(--mv-border) px-5 py-3">
            <button
              type="button"
              className="mv-btn-secondary h-9 px-4 text-[13px]"
              data-testid="editor-cancel"
              onClick={editor.close}
            >
              {texts.common.cancel}
            </button>
            <button
              type="submit"
              className="mv-btn-primary h-9 px-4 text-[13px]"
              data-testid="editor-save"
              disabled={busy || editor.saving}
              aria-busy={editor.saving}
            >
              {busy ? t.mediaUploading : texts.common.save}
            </button>
          </footer>
        </form>
      </div>
    </div>
  );
}
