// The picture area of a popup and of the studio: the user's own pictures and
// videos when the task has any that can be shown, else the animated figure
// of the exercise; in privacy mode only the neutral orb.
import { useCallback, useEffect, useState, useSyncExternalStore, type MouseEvent } from 'react';
import { ChevronLeft, ChevronRight, Volume2, VolumeX } from '../../design';
import { ExerciseFigure, type ExerciseFigureProps } from '../figures';
import type { MediaAsset } from '../types';
import { isDisplayableMedia, mediaAddress, posterAddress } from './mediaAddress';

/** The figure's inputs (shown when there is no medium), and the media. */
export interface ExerciseStageProps extends ExerciseFigureProps {
  /** One medium to show; wins over the gallery. */
  media?: MediaAsset | null | undefined;
  mediaGallery?: readonly MediaAsset[];
  paused?: boolean;
  allowAudioToggle?: boolean;
  /** The box's height class when not compact. */
  maxHeightClass?: string;
}

const STAGE_TEXTS = {
  en: { unmute: 'Unmute video', mute: 'Mute video', previous: 'Previous', next: 'Next' },
  'zh-CN': { unmute: '开启视频原声', mute: '静音视频', previous: '上一个', next: '下一个' },
} as const;

function subscribeVisibility(onChange: () => void): () => void {
  document.addEventListener('visibilitychange', onChange);
  return () => document.removeEventListener('visibilitychange', onChange);
}

/** Whether the document is hidden now, kept current. */
function useDocumentHidden(): boolean {
  return useSyncExternalStore(
    subscribeVisibility,
    () => document.hidden,
    () => false,
  );
}

/**
 * The next item after `from` that can still be shown, going round the list
 * once; `from` itself when none is left.
 */
export function nextDisplayableIndex(list: readonly MediaAsset[], from: number, failed: ReadonlySet<string>): number {
  for (let step = 1; step < list.length; step++) {
    const i = (from + step) % list.length;
    if (isDisplayableMedia(list[i], failed)) return i;
  }
  return from;
}

interface GalleryPosition {
  ids: string;
  index: number;
  failed: ReadonlySet<string>;
}

const NO_FAILURES: ReadonlySet<string> = new Set();

export function ExerciseStage({
  kind,
  cue,
  phaseProgress,
  privacyMode = false,
  waterRatio = 0.5,
  modeId = null,
  phaseIndex = 0,
  compact = false,
  locale = 'zh-CN',
  media,
  mediaGallery = [],
  paused = false,
  allowAudioToggle = true,
  maxHeightClass = 'h-[188px]',
}: ExerciseStageProps) {
  const list: readonly MediaAsset[] = media ? [media] : mediaGallery;
  const ids = list.map((m) => m.id).join('\u0000');

  // A new list starts at its first item with nothing failed.
  const [position, setPosition] = useState<GalleryPosition>({ ids, index: 0, failed: NO_FAILURES });
  let current = position;
  if (position.ids !== ids) {
    current = { ids, index: 0, failed: NO_FAILURES };
    setPosition(current);
  }
  const index = current.index < list.length ? current.index : 0;
  const item = list[index];

  // Each item starts with its own sound setting.
  const [sound, setSound] = useState<{ id: string | undefined; muted: boolean }>({
    id: item?.id,
    muted: item?.muted ?? true,
  });
  let muted = sound.muted;
  if (sound.id !== item?.id) {
    muted = item?.muted ?? true;
    setSound({ id: item?.id, muted });
  }

  const hidden = useDocumentHidden();
  const texts = STAGE_TEXTS[locale];

  const figure = (
    <ExerciseFigure
      kind={kind}
      cue={cue}
      phaseProgress={phaseProgress}
      privacyMode={privacyMode}
      waterRatio={waterRatio}
      modeId={modeId}
      phaseIndex={phaseIndex}
      compact={compact}
      locale={locale}
    />
  );

  const gallery = !compact && list.length > 1;
  const displayable = isDisplayableMedia(item, current.failed);

  const onMediaError = (failedId: string) => {
    setPosition((p) => {
      if (p.ids !== ids) return p;
      const failed = new Set(p.failed).add(failedId);
      const at = p.index < list.length ? p.index : 0;
      const moved = list.length > 1 && list[at]?.id === failedId ? nextDisplayableIndex(list, at, failed) : at;
      return { ids, index: moved, failed };
    });
  };

  const step = (delta: number) => (e: MouseEvent) => {
    e.stopPropagation();
    setPosition((p) => ({ ...p, index: (((p.index + delta) % list.length) + list.length) % list.length }));
  };

  if (privacyMode) return <ExerciseFigure kind={kind} cue={cue} phaseProgress={phaseProgress} privacyMode />;
  if (!item || (!gallery && !displayable)) return figure;

  const box = compact ? 'h-[66px] w-[88px]' : `w-full ${maxHeightClass}`;
  const isVideo = displayable && item.kind === 'video';
  const chrome = 'border border-[var(--mv-border)] bg-white/[0.86] backdrop-blur';

  return (
    <div className={`relative overflow-hidden rounded-[8px] ${box}`} data-testid="stage-media">
      {isVideo ? (
        <StageVideo
          key={item.id}
          src={mediaAddress(item) ?? ''}
          poster={posterAddress(item)}
          loop={item.loop_playback !== false}
          muted={muted}
          playing={!paused && !hidden}
          onError={() => onMediaError(item.id)}
        />
      ) : displayable ? (
        <img
          key={item.id}
          src={mediaAddress(item)}
          alt=""
          decoding="async"
          draggable={false}
          className="h-full w-full object-contain"
          onError={() => onMediaError(item.id)}
        />
      ) : (
        <div className="flex h-full w-full items-center justify-center">{figure}</div>
      )}
      {!compact && allowAudioToggle && isVideo && (
        <button
          type="button"
          className={`absolute top-2 right-2 flex h-7 w-7 items-center justify-center rounded-full ${chrome}`}
          title={muted ? texts.unmute : texts.mute}
          aria-label={muted ? texts.unmute : texts.mute}
          aria-pressed={!muted}
          onClick={(e) => {
            e.stopPropagation();
            setSound({ id: item.id, muted: !muted });
          }}
        >
          {muted ? <VolumeX size={14} aria-hidden /> : <Volume2 size={14} aria-hidden />}
        </button>
      )}
      {gallery && (
        <>
          <button
            type="button"
            className={`absolute top-1/2 left-2 flex h-7 w-7 -translate-y-1/2 items-center justify-center rounded-full ${chrome}`}
            aria-label={texts.previous}
            onClick={step(-1)}
          >
            <ChevronLeft size={15} aria-hidden />
          </button>
          <button
            type="button"
            className={`absolute top-1/2 right-2 flex h-7 w-7 -translate-y-1/2 items-center justify-center rounded-full ${chrome}`}
            aria-label={texts.next}
            onClick={step(1)}
          >
            <ChevronRight size={15} aria-hidden />
          </button>
          <div
            className={`absolute bottom-2 left-1/2 -translate-x-1/2 rounded-full px-2 py-0.5 text-[11px] tabular-nums ${chrome}`}
            data-testid="stage-counter"
          >
            {index + 1} / {list.length}
          </div>
        </>
      )}
    </div>
  );
}

interface StageVideoProps {
  src: string;
  poster: string | undefined;
  loop: boolean;
  muted: boolean;
  playing: boolean;
  onError: () => void;
}

function StageVideo({ src, poster, loop, muted, playing, onError }: StageVideoProps) {
  const [video, setVideo] = useState<HTMLVideoElement | null>(null);

  // When the element goes, drop its source and reload it so that the player
  // lets go of the file at once instead of whenever it is collected.
  const attach = useCallback((el: HTMLVideoElement | null) => {
    setVideo(el);
    if (!el) return;
    return () => {
      el.pause();
      el.removeAttribute('src');
      el.load();
    };
  }, []);

  useEffect(() => {
    if (!video) return;
    if (playing) {
      const started = video.play() as Promise<void> | undefined;
      started?.catch(() => {});
    } else {
      video.pause();
    }
  }, [video, playing, src]);

  return (
    <video
      ref={attach}
      src={src}
      poster={poster}
      autoPlay={playing}
      loop={loop}
      muted={muted}
      playsInline
      className="h-full w-full rounded-[7px] object-contain"
      onError={onError}
    />
  );
}
