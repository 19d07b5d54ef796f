// The hand-log form's rules: which length a typed value stands for, and
// whether the form may be sent.

import type { Locale } from '../../i18n';
import type { ManualWorkout } from '../../ipc/IpcClient';
import { kindDisplayName } from '../../format';
import type { StatsKind } from './statsKinds';

export const MANUAL_MIN_SECS = 5;
export const MANUAL_MAX_SECS = 1800;
/** What a field that holds no number stands for. */
export const MANUAL_FALLBACK_SECS = 30;

/** The seconds a typed value stands for: at least 5, 30 when it is not a number. */
export function manualSecondsOf(text: string): number {
  const n = text.trim() === '' ? Number.NaN : Number(text);
  return Number.isFinite(n) ? Math.max(MANUAL_MIN_SECS, n) : MANUAL_FALLBACK_SECS;
}

/** Whole seconds from 5 to 1800 may be sent; anything else the form refuses. */
export function manualSecondsValid(seconds: number): boolean {
  return Number.isInteger(seconds) && seconds >= MANUAL_MIN_SECS && seconds <= MANUAL_MAX_SECS;
}

export function manualWorkout(kind: StatsKind, seconds: number, locale: Locale): ManualWorkout {
  return {
    kind,
    title: kindDisplayName(kind, locale),
    modeName: locale === 'en' ? 'Manual' : '手动补记',
    durationSecs: Math.max(MANUAL_MIN_SECS, seconds),
  };
}
