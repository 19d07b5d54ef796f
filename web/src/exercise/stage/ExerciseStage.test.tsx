import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MediaAsset } from '../../ipc/records';
import { ExerciseStage } from './ExerciseStage';

const stored = (n: number) => `user/${String(n).padStart(20, '0')}.png`;
const image = (id: string, n: number, over: Partial<MediaAsset> = {}): MediaAsset => ({
  id,
  kind: 'image',
  source: 'user_upload',
  local_rel_path: stored(n),
  loop_playback: true,
  muted: true,
  ...over,
});
const video = (id: string, n: number, over: Partial<MediaAsset> = {}) => image(id, n, { kind: 'video', ...over });

const shown = () =>
  document.querySelector<HTMLImageElement | HTMLVideoElement>('[data-testid="stage-media"] img, video');
const figure = () => document.querySelector('svg');

let pause: ReturnType<typeof vi.fn<() => void>>;
let play: ReturnType<typeof vi.fn<() => Promise<void>>>;
let load: ReturnType<typeof vi.fn<() => void>>;
beforeEach(() => {
  pause = vi.fn<() => void>();
  play = vi.fn(() => Promise.resolve());
  load = vi.fn<() => void>();
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(pause);
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(play);
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(load);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('ExerciseStage', () => {
  it('moves past a failing item of a gallery to the next one', () => {
    render(
      <ExerciseStage
        kind="custom"
        cue="focus"
        phaseProgress={0.5}
        locale="en"
        mediaGallery={[image('a', 1), image('b', 2), image('c', 3)]}
      />,
    );
    expect(screen.getByTestId('stage-counter').textContent).toBe('1 / 3');
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(shown()?.getAttribute('src')).toBe(`/${stored(2)}`);
    fireEvent.error(shown()!);
    expect(screen.getByTestId('stage-counter').textContent).toBe('3 / 3');
    expect(shown()?.getAttribute('src')).toBe(`/${stored(3)}`);
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(screen.getByTestId('stage-counter').textContent).toBe('1 / 3');
  });

  it.each([
    ['a single failing picture', [image('a', 1)], true],
    ['a vector drawing', [image('a', 1, { kind: 'vector_svg' })], false],
    ['a picture from the web', [image('a', 1, { local_rel_path: 'https://example.com/x.png' })], false],
  ])('falls back to the figure for %s', (_name, gallery, fails) => {
    render(<ExerciseStage kind="cervical" cue="contract" phaseProgress={0.2} mediaGallery={gallery} />);
    if (fails) fireEvent.error(shown()!);
    expect(shown()).toBeNull();
    expect(figure()).not.toBeNull();
  });

  it('shows only the orb in privacy mode', () => {
    render(<ExerciseStage kind="cervical" cue="hold" phaseProgress={0.5} privacyMode media={image('a', 1)} />);
    expect(shown()).toBeNull();
    expect(figure()).not.toBeNull();
  });

  it('starts a new list at its first item with nothing failed', () => {
    const { rerender } = render(
      <ExerciseStage kind="custom" cue="focus" phaseProgress={0} mediaGallery={[image('a', 1), image('b', 2)]} />,
    );
    fireEvent.error(shown()!);
    expect(screen.getByTestId('stage-counter').textContent).toBe('2 / 2');
    rerender(
      <ExerciseStage kind="custom" cue="focus" phaseProgress={0} mediaGallery={[image('a', 1), image('c', 3)]} />,
    );
    expect(screen.getByTestId('stage-counter').textContent).toBe('1 / 2');
    expect(shown()?.getAttribute('src')).toBe(`/${stored(1)}`);
  });

  it('plays a video muted, follows pause, and lets go of the file when it goes', () => {
    const { rerender, unmount } = render(
      <ExerciseStage
        kind="custom"
        cue="focus"
        phaseProgress={0}
        locale="en"
        media={video('v', 1, { loop_playback: false })}
      />,
    );
    const el = document.querySelector('video')!;
    expect(el.muted).toBe(true);
    expect(el.loop).toBe(false);
    expect(play).toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Unmute video' }));
    expect(el.muted).toBe(false);
    expect(screen.getByRole('button', { name: 'Mute video' })).toBeTruthy();

    pause.mockClear();
    rerender(<ExerciseStage kind="custom" cue="focus" phaseProgress={0} locale="en" media={video('v', 1)} paused />);
    expect(pause).toHaveBeenCalled();

    unmount();
    expect(el.hasAttribute('src')).toBe(false);
    expect(load).toHaveBeenCalled();
  });

  it('pauses the video while the document is hidden', () => {
    render(<ExerciseStage kind="custom" cue="focus" phaseProgress={0} media={video('v', 1)} />);
    const hidden = vi.spyOn(document, 'hidden', 'get').mockReturnValue(true);
    pause.mockClear();
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    expect(pause).toHaveBeenCalled();
    hidden.mockReturnValue(false);
    play.mockClear();
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    expect(play).toHaveBeenCalled();
  });

  it('offers no sound button when compact or not allowed', () => {
    const { rerender } = render(
      <ExerciseStage kind="custom" cue="focus" phaseProgress={0} locale="en" media={video('v', 1)} compact />,
    );
    expect(screen.queryByRole('button')).toBeNull();
    rerender(
      <ExerciseStage
        kind="custom"
        cue="focus"
        phaseProgress={0}
        locale="en"
        media={video('v', 1)}
        allowAudioToggle={false}
      />,
    );
    expect(screen.queryByRole('button')).toBeNull();
  });
});
