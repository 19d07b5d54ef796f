// The hand-log form: a module and a length, sent as one hand-logged session.

import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { X } from '../../design';
import { kindDisplayName } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import { IpcClient } from '../../ipc/IpcClient';
import { MANUAL_MAX_SECS, MANUAL_MIN_SECS, manualSecondsOf, manualSecondsValid, manualWorkout } from './manualLog';
import { STATS_KINDS, statsKindInfo, type StatsKind } from './statsKinds';

interface ManualLogModalProps {
  onClose: () => void;
  /** Called once the session was recorded. */
  onLogged: () => void;
}

const FIRST_KIND = STATS_KINDS[0]!;

export function ManualLogModal({ onClose, onLogged }: ManualLogModalProps) {
  const texts = useTexts();
  const locale = useLocale();
  const titleId = useId();
  const kindId = useId();
  const secondsId = useId();
  const [kind, setKind] = useState<StatsKind>(FIRST_KIND.kind);
  const [seconds, setSeconds] = useState(FIRST_KIND.defaultSecs);
  // What the field shows while the user types; `seconds` is what it stands for.
  const [draft, setDraft] = useState(String(FIRST_KIND.defaultSecs));
  const [sending, setSending] = useState(false);
  // Why the last save was refused, until the field changes.
  const [rangeHint, setRangeHint] = useState<string | null>(null);
  const firstField = useRef<HTMLSelectElement>(null);
  const secondsField = useRef<HTMLInputElement>(null);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    firstField.current?.focus();
    return () => {
      mounted.current = false;
    };
  }, []);

  const chooseKind = (next: StatsKind) => {
    const secs = statsKindInfo(next)?.defaultSecs ?? FIRST_KIND.defaultSecs;
    setKind(next);
    setSeconds(secs);
    setDraft(String(secs));
  };

  const submit = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    if (sending) return;
    if (!manualSecondsValid(Math.max(MANUAL_MIN_SECS, seconds))) {
      // Too long or not whole: the page says why, in its own language.
      setRangeHint(texts.common.numberRange(texts.stats.manualDurationSecs, MANUAL_MIN_SECS, MANUAL_MAX_SECS));
      secondsField.current?.focus();
      return;
    }
    setSending(true);
    try {
      await IpcClient.logManualWorkout(manualWorkout(kind, seconds, locale));
    } catch {
      // The form stays open as it was; the user may try again or cancel.
      if (mounted.current) setSending(false);
      return;
    }
    onLogged();
  };

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/45 p-6 backdrop-blur-[2px]"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-testid="manual-log-modal"
        className="mv-card w-full max-w-[384px] p-5"
        onKeyDown={(e) => {
          if (e.key === 'Escape') onClose();
        }}
      >
        <div className="mb-4 flex items-center justify-between gap-3">
          <h2 id={titleId} className="text-[15px] font-semibold">
            {texts.stats.manualModalTitle}
          </h2>
          <button
            type="button"
            className="mv-btn-ghost h-7 w-7"
            aria-label={locale === 'en' ? 'Close' : '关闭'}
            onClick={onClose}
          >
            <X size={16} aria-hidden="true" />
          </button>
        </div>
        {/* The field may hold less than the minimum while typing; it stands for 5 s then. */}
        <form className="flex flex-col gap-4" noValidate onSubmit={(e) => void submit(e)}>
          <label htmlFor={kindId} className="flex flex-col gap-1.5 text-[12px] text-(--mv-ink-secondary)">
            {texts.stats.manualExercise}
            <select
              id={kindId}
              ref={firstField}
              className="mv-input h-9 px-2.5 text-[13px]"
              value={kind}
              onChange={(e) => chooseKind(e.target.value as StatsKind)}
            >
              {STATS_KINDS.map((k) => (
                <option key={k.kind} value={k.kind}>
                  {kindDisplayName(k.kind, locale)}
                </option>
              ))}
            </select>
          </label>
          <label htmlFor={secondsId} className="flex flex-col gap-1.5 text-[12px] text-(--mv-ink-secondary)">
            {texts.stats.manualDurationSecs}
            <input
              id={secondsId}
              ref={secondsField}
              type="number"
              inputMode="numeric"
              min={MANUAL_MIN_SECS}
              max={MANUAL_MAX_SECS}
              step={1}
              className="mv-input h-9 px-2.5 text-[13px] tabular-nums"
              value={draft}
              aria-invalid={rangeHint !== null}
              onChange={(e) => {
                setRangeHint(null);
                setDraft(e.target.value);
                setSeconds(manualSecondsOf(e.target.value));
              }}
              onBlur={() => {
                // Once the user leaves the field it shows the length that will be sent.
                if (seconds <= MANUAL_MAX_SECS) setDraft(String(seconds));
              }}
            />
          </label>
          {rangeHint && (
            <div role="alert" data-testid="manual-range-hint" className="text-[12px] text-(--mv-danger)">
              {rangeHint}
            </div>
          )}
          <div className="mt-1 flex justify-end gap-2">
            <button type="button" className="mv-btn-secondary h-8 px-3.5 text-[13px]" onClick={onClose}>
              {texts.common.cancel}
            </button>
            <button type="submit" className="mv-btn-primary h-8 px-3.5 text-[13px]" disabled={sending}>
              {texts.common.save}
            </button>
          </div>
        </form>
      </div>
    </div>
  );
}
