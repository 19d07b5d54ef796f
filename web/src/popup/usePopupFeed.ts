// When a popup window asks the native side for its popup: once at start, on
// every "hud-payload-updated", and every 500 ms (ten times at most) while it
// holds none, since the window may load before the popup is stored. The HUD
// also asks when its document becomes visible again.
import { useEffect, useRef } from 'react';
import { subscribe } from '../ipc/bridge';
import type { ActivePopupPayload } from '../ipc/records';
import { fetchActivePopup } from './popupSession';

export const POLL_INTERVAL_MS = 500;
export const POLL_LIMIT = 10;

export type FeedReason = 'start' | 'event' | 'poll' | 'visible';

export interface PopupFeedOptions {
  /** The console text of a fetch that failed three times. */
  failureText: string;
  hasPopup: boolean;
  /** A fetch's answer: the popup, or null when there is none. */
  onResult: (popup: ActivePopupPayload | null, reason: FeedReason) => void;
  refetchWhenVisible?: boolean;
}

export function usePopupFeed({ failureText, hasPopup, onResult, refetchWhenVisible = false }: PopupFeedOptions): void {
  const onResultRef = useRef(onResult);
  useEffect(() => {
    onResultRef.current = onResult;
  });

  // Only the newest fetch may change the view: an older answer that arrives
  // late must not undo a newer one.
  const latest = useRef(0);
  const fetchNow = useRef((reason: FeedReason) => {
    const seq = ++latest.current;
    void fetchActivePopup(failureText).then((popup) => {
      if (popup !== undefined && seq === latest.current) onResultRef.current(popup, reason);
    });
  });

  useEffect(() => {
    const fetch = fetchNow.current;
    const counter = latest;
    fetch('start');
    const stop = subscribe('hud-payload-updated', () => fetch('event'));
    return () => {
      stop();
      // Answers of fetches started before the view went away are dropped.
      counter.current++;
    };
  }, []);

  useEffect(() => {
    if (!refetchWhenVisible) return;
    const fetch = fetchNow.current;
    const onVisibility = () => {
      if (document.visibilityState === 'visible') fetch('visible');
    };
    document.addEventListener('visibilitychange', onVisibility);
    return () => document.removeEventListener('visibilitychange', onVisibility);
  }, [refetchWhenVisible]);

  // The count starts again each time the view loses its popup.
  useEffect(() => {
    if (hasPopup) return;
    let polls = 0;
    const timer = setInterval(() => {
      polls += 1;
      if (polls >= POLL_LIMIT) clearInterval(timer);
      fetchNow.current('poll');
    }, POLL_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [hasPopup]);
}
