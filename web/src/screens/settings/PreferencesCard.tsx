// The preference rows: each control saves its change at once.

import { useId, useState, type ReactNode } from 'react';
import { Download, ToggleSwitch, Volume2 } from '../../design';
import { useLocale, useTexts, type Locale } from '../../i18n';
import type { AppSettings } from '../../ipc/records';
import { Segmented } from '../Segmented';
import {
  DEFAULT_VOLUME,
  IDLE_THRESHOLDS,
  VOLUME_MAX,
  VOLUME_MIN,
  VOLUME_STEP,
  WATER_GOAL_MAX_ML,
  WATER_GOAL_MIN_ML,
  WATER_GOAL_STEP_ML,
  waterGoalOf,
} from './preferenceValues';
import { playTestSound } from './testSound';
import type { SettingsSaver } from './useSettingsSaver';

interface PreferencesCardProps {
  saver: SettingsSaver;
  /** Switches start at login on the host, then stores the setting. */
  onAutostart: (on: boolean) => void;
  onExportBackup: () => void;
  exporting: boolean;
}

function Row({ label, labelId, children }: { label: string; labelId?: string; children: ReactNode }) {
  return (
    <div className="flex min-h-[52px] flex-wrap items-center justify-between gap-x-6 gap-y-2 py-2.5">
      <div id={labelId} className="min-w-0 flex-1 text-[13px]">
        {label}
      </div>
      <div className="flex shrink-0 items-center gap-3">{children}</div>
    </div>
  );
}

const LANGUAGES: readonly { value: Locale; label: string }[] = [
  { value: 'zh-CN', label: '中文' },
  { value: 'en', label: 'English' },
];

export function PreferencesCard({ saver, onAutostart, onExportBackup, exporting }: PreferencesCardProps) {
  const texts = useTexts();
  const locale = useLocale();
  const t = texts.settings;
  const { shown, save } = saver;
  const waterLabelId = useId();
  const volume = typeof shown.sound_volume === 'number' ? shown.sound_volume : DEFAULT_VOLUME;

  const switchRow = (label: string, field: keyof AppSettings & string, testId: string) => (
    <Row label={label}>
      <span data-testid={testId} className="contents">
        <ToggleSwitch checked={shown[field] === true} ariaLabel={label} onChange={(on) => void save({ [field]: on })} />
      </span>
    </Row>
  );

  return (
    <section className="mv-card px-5 py-3" data-testid="preferences-card">
      <h2 className="py-2 text-[14px] font-semibold">{t.preferencesTitle}</h2>
      <div className="flex flex-col divide-y divide-(--mv-border)">
        <Row label={t.languageLabel}>
          <Segmented
            label={t.languageLabel}
            testId="pref-language"
            options={LANGUAGES}
            value={locale}
            onChange={(language) => void save({ language })}
          />
        </Row>
        <Row label={t.autostartLabel}>
          <span data-testid="pref-autostart" className="contents">
            <ToggleSwitch checked={shown.autostart} ariaLabel={t.autostartLabel} onChange={onAutostart} />
          </span>
        </Row>
        {switchRow(t.menubarTimerLabel, 'show_menubar_timer', 'pref-menubar')}
        {switchRow(t.defaultPrivacyLabel, 'privacy_mode', 'pref-privacy')}
        <Row label={t.idleResetLabel}>
          <Segmented
            label={t.idleResetLabel}
            testId="pref-idle-threshold"
            options={IDLE_THRESHOLDS.map((secs) => ({
              value: secs,
              label: secs === 180 ? t.idle3m : secs === 300 ? t.idle5m : t.idle10m,
            }))}
            value={shown.idle_threshold_secs}
            onChange={(secs) => void save({ idle_threshold_secs: secs })}
          />
          <span data-testid="pref-idle-reset" className="contents">
            <ToggleSwitch
              checked={shown.smart_idle_reset}
              ariaLabel={t.idleResetLabel}
              onChange={(on) => void save({ smart_idle_reset: on })}
            />
          </span>
        </Row>
        {switchRow(t.fullscreenDndLabel, 'smart_fullscreen_dnd', 'pref-fullscreen')}
        <Row label={t.waterGoalLabel} labelId={waterLabelId}>
          <WaterGoalField
            goal={shown.daily_water_goal_ml}
            labelledBy={waterLabelId}
            onCommit={(ml) => void save({ daily_water_goal_ml: ml })}
          />
        </Row>
        <Row label={t.soundVolumeLabel}>
          <span data-testid="pref-sound" className="contents">
            <ToggleSwitch
              checked={shown.sound_enabled}
              ariaLabel={t.soundVolumeLabel}
              onChange={(on) => void save({ sound_enabled: on })}
            />
          </span>
          <input
            type="range"
            data-testid="pref-volume"
            aria-label={t.soundVolumeLabel}
            min={VOLUME_MIN}
            max={VOLUME_MAX}
            step={VOLUME_STEP}
            value={volume}
            disabled={!shown.sound_enabled}
            className="w-[132px] accent-(--mv-accent) disabled:cursor-not-allowed disabled:opacity-40"
            onChange={(e) => void save({ sound_volume: Number(e.target.value) })}
          />
          <button
            type="button"
            data-testid="pref-sound-test"
            className="mv-btn-ghost h-8 w-8"
            aria-label={locale === 'en' ? 'Play test sound' : '试听提示音'}
            title={locale === 'en' ? 'Play test sound' : '试听提示音'}
            onClick={() => playTestSound(shown.sound_volume)}
          >
            <Volume2 size={16} aria-hidden="true" />
          </button>
        </Row>
        <Row label={t.backupLabel}>
          <button
            type="button"
            data-testid="export-backup"
            className="mv-btn-secondary h-8 px-3 text-[12.5px]"
            disabled={exporting}
            onClick={onExportBackup}
          >
            <Download size={14} aria-hidden="true" />
            {t.exportJson}
          </button>
        </Row>
      </div>
    </section>
  );
}

interface WaterGoalFieldProps {
  goal: number;
  labelledBy: string;
  onCommit: (ml: number) => void;
}

/**
 * The water goal keeps what the user types to itself and stores it once,
 * when editing ends (leaving the field or Enter), rounded and within range.
 */
function WaterGoalField({ goal, labelledBy, onCommit }: WaterGoalFieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft === null) return;
    const ml = waterGoalOf(draft);
    setDraft(null);
    if (ml !== goal) onCommit(ml);
  };
  return (
    <input
      type="number"
      data-testid="pref-water-goal"
      aria-labelledby={labelledBy}
      inputMode="numeric"
      min={WATER_GOAL_MIN_ML}
      max={WATER_GOAL_MAX_ML}
      step={WATER_GOAL_STEP_ML}
      className="mv-input h-8 w-[104px] px-2.5 text-right text-[13px] tabular-nums"
      value={draft ?? String(goal)}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === 'Enter') commit();
        if (e.key === 'Escape') setDraft(null);
      }}
    />
  );
}
