// A custom rule's own pictures and videos: the drop zone (click to pick,
// drag, or paste into the form), the grid of imported media, and the guided
// steps that can show them.
import { useRef, type DragEvent } from 'react';
import { ArrowLeft, ArrowRight, Film, Image, Trash2, Upload } from '../../design';
import { mediaAddress } from '../../exercise/stage';
import { useLocale, useTexts } from '../../i18n';
import { isDesktopShell } from '../../ipc/bridge';
import type { ReminderTask } from '../../ipc/records';
import { SectionTitle, useMediaKindName } from './editorFields';
import { MEDIA_ACCEPT, trainingOf, withAssetMoved, withAssetRemoved } from './editorModel';
import { GuidedSteps } from './GuidedSteps';
import type { TaskEditorControls } from './useTaskEditor';

export function MediaSection({ editor, task }: { editor: TaskEditorControls; task: ReminderTask }) {
  const t = useTexts().reminders;
  const picker = useRef<HTMLInputElement>(null);
  const busy = editor.importsRunning > 0;
  const assets = trainingOf(task).media_assets;

  const highlight = (on: boolean) => (e: DragEvent) => {
    e.preventDefault();
    editor.setDragHighlight(on);
  };

  return (
    <section className="flex flex-col gap-3" data-testid="editor-media">
      <SectionTitle>{t.mediaSectionTitle}</SectionTitle>
      <button
        type="button"
        data-testid="editor-drop-zone"
        aria-busy={busy}
        className={`flex w-full flex-col items-center gap-1 rounded-[10px] border border-dashed px-4 py-4 text-center transition-colors ${
          editor.dragHighlight
            ? 'border-(--mv-accent) bg-(--mv-accent-tint)'
            : 'border-(--mv-border-strong) bg-(--mv-surface-subtle) hover:bg-(--mv-surface-hover)'
        }`}
        onClick={() => {
          if (!busy) picker.current?.click();
        }}
        onDragEnter={highlight(true)}
        onDragOver={highlight(true)}
        onDragLeave={highlight(false)}
        onDrop={(e) => {
          e.preventDefault();
          editor.setDragHighlight(false);
          // Inside the program the web view hands drops over as paths (the
          // editor listens for them); only a plain browser uploads here.
          if (!isDesktopShell() && e.dataTransfer.files.length > 0) {
            void editor.importFiles([...e.dataTransfer.files]);
          }
        }}
      >
        <Upload size={18} aria-hidden className="text-(--mv-ink-secondary)" />
        <span className="text-[13px] font-medium">{busy ? t.mediaUploading : t.mediaUploadAction}</span>
        <span className="text-[11.5px] text-(--mv-ink-muted)">{t.mediaFormatHint}</span>
      </button>
      <input
        ref={picker}
        type="file"
        multiple
        hidden
        accept={MEDIA_ACCEPT}
        aria-label={t.mediaUploadAction}
        data-testid="editor-file-picker"
        onChange={(e) => {
          const input = e.currentTarget;
          const files = [...(input.files ?? [])];
          // Emptied at once, so that choosing the same file again imports it again.
          input.value = '';
          if (files.length > 0) void editor.importFiles(files);
        }}
      />
      {assets.length > 0 && <MediaGrid task={task} editor={editor} />}
      <GuidedSteps task={task} update={editor.update} />
    </section>
  );
}

// Names of the move buttons, which show only an arrow.
const MOVE_TEXTS = {
  en: { earlier: 'Move earlier', later: 'Move later' },
  'zh-CN': { earlier: '前移', later: '后移' },
} as const;

function MediaGrid({ task, editor }: { task: ReminderTask; editor: TaskEditorControls }) {
  const texts = useTexts();
  const move = MOVE_TEXTS[useLocale()];
  const kindName = useMediaKindName();
  const assets = trainingOf(task).media_assets;
  const movable = assets.length >= 2;
  const iconButton = 'flex h-6 w-6 items-center justify-center rounded-[6px] hover:bg-(--mv-surface-hover)';

  return (
    <ul className="grid grid-cols-3 gap-2" data-testid="editor-media-grid">
      {assets.map((asset, i) => {
        const address = mediaAddress(asset);
        const caption = `${i + 1}. ${kindName(asset)}`;
        return (
          <li key={asset.id} className="mv-subtle flex flex-col gap-1 p-1.5" data-testid="editor-media-tile">
            <div className="flex h-[72px] items-center justify-center overflow-hidden rounded-[6px] bg-(--mv-stage-bg)">
              {address === undefined ? (
                asset.kind === 'video' ? (
                  <Film size={20} aria-hidden className="text-(--mv-ink-muted)" />
                ) : (
                  <Image size={20} aria-hidden className="text-(--mv-ink-muted)" />
                )
              ) : asset.kind === 'video' ? (
                <video src={address} muted loop autoPlay playsInline className="h-full w-full object-cover" />
              ) : (
                <img src={address} alt="" draggable={false} className="h-full w-full object-cover" />
              )}
            </div>
            <div className="flex items-center justify-between gap-1">
              <span className="truncate text-[11px] text-(--mv-ink-secondary)">{caption}</span>
              <span className="flex shrink-0 items-center">
                {movable && i > 0 && (
                  <button
                    type="button"
                    className={iconButton}
                    aria-label={`${move.earlier}: ${caption}`}
                    onClick={() => editor.update((t) => withAssetMoved(t, i, -1))}
                  >
                    <ArrowLeft size={13} aria-hidden />
                  </button>
                )}
                {movable && i < assets.length - 1 && (
                  <button
                    type="button"
                    className={iconButton}
                    aria-label={`${move.later}: ${caption}`}
                    onClick={() => editor.update((t) => withAssetMoved(t, i, 1))}
                  >
                    <ArrowRight size={13} aria-hidden />
                  </button>
                )}
                <button
                  type="button"
                  className={`${iconButton} text-(--mv-danger)`}
                  aria-label={`${texts.common.delete} ${caption}`}
                  data-testid="editor-media-remove"
                  onClick={() => editor.update((t) => withAssetRemoved(t, asset.id))}
                >
                  <Trash2 size={13} aria-hidden />
                </button>
              </span>
            </div>
          </li>
        );
      })}
    </ul>
  );
}
