// The on/off switch used by the settings page, the schedule and the editor.
import type { CSSProperties } from 'react';

export interface ToggleSwitchProps {
  checked: boolean;
  disabled?: boolean | undefined;
  onChange: (checked: boolean) => void;
  ariaLabel?: string | undefined;
}

const TRACK_WIDTH = 38;
const TRACK_HEIGHT = 22;
const KNOB_SIZE = 18;
/** Knob offset from the track's left edge: 2 px off, 18 px on. */
const KNOB_OFF_X = 2;
const KNOB_ON_X = TRACK_WIDTH - KNOB_SIZE - KNOB_OFF_X;

export function ToggleSwitch({ checked, disabled = false, onChange, ariaLabel }: ToggleSwitchProps) {
  const track: CSSProperties = {
    position: 'relative',
    display: 'inline-block',
    flexShrink: 0,
    width: TRACK_WIDTH,
    height: TRACK_HEIGHT,
    padding: 0,
    border: 'none',
    borderRadius: 9999,
    background: checked ? 'var(--mv-accent)' : 'var(--mv-switch-off)',
    transition: 'background-color 0.15s, opacity 0.15s',
    opacity: disabled ? 0.4 : 1,
    cursor: disabled ? 'not-allowed' : 'pointer',
  };
  const knob: CSSProperties = {
    position: 'absolute',
    top: (TRACK_HEIGHT - KNOB_SIZE) / 2,
    left: 0,
    width: KNOB_SIZE,
    height: KNOB_SIZE,
    borderRadius: 9999,
    background: checked ? 'var(--mv-switch-knob-on)' : '#fff',
    boxShadow: '0 1px 2px rgba(0, 0, 0, 0.18)',
    transform: `translateX(${checked ? KNOB_ON_X : KNOB_OFF_X}px)`,
    transition: 'transform 0.15s, background-color 0.15s',
  };

  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={ariaLabel}
      disabled={disabled}
      style={track}
      onClick={() => {
        if (!disabled) onChange(!checked);
      }}
    >
      <span aria-hidden="true" data-part="knob" style={knob} />
    </button>
  );
}
