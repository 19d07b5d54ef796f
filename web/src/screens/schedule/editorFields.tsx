// Small form pieces the task editor repeats: a labelled block, a whole-number
// field that keeps what is typed while it has focus, and a switch row.
import { useState, type ReactNode } from 'react';
import { ToggleSwitch } from '../../design';
import { useTexts } from '../../i18n';
import type { MediaAsset } from '../../ipc/records';
import { entryValue } from './editorModel';

export function FieldLabel({ htmlFor, children }: { htmlFor?: string; children: ReactNode }) {
  const className = 'mb-1.5 block text-[12px] font-medium text-(--mv-ink-secondary)';
  return htmlFor ? (
    <label htmlFor={htmlFor} className={className}>
      {children}
    </label>
  ) : (
    <div className={className}>{children}</div>
  );
}

export function SectionTitle({ children }: { children: ReactNode }) {
  return <h3 className="text-[13px] font-semibold">{children}</h3>;
}

interface NumberFieldProps {
  id: string;
  value: number;
  min: number;
  max: number;
  onValue: (value: number) => void;
  zeroIsOne?: boolean;
  testId?: string;
  className?: string;
  /** Names the field when no visible label stands beside it. */
  ariaLabel?: string;
}

/**
 * A whole-number field. The field keeps the text as typed while it has focus
 * (an emptied field stays empty instead of jumping to 1); the task takes the
 * value the text stands for at once. The limits stay on the field, so the
 * form refuses to submit a value outside them and says why.
 */
export function NumberField({
  id,
  value,
  min,
  max,
  onValue,
  zeroIsOne = false,
  testId,
  className = 'w-24',
  ariaLabel,
}: NumberFieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <input
      id={id}
      type="number"
      inputMode="numeric"
      min={min}
      max={max}
      step={1}
      aria-label={ariaLabel}
      data-testid={testId}
      className={`mv-input h-8 px-2.5 text-[13px] tabular-nums ${className}`}
      value={draft ?? String(value)}
      onChange={(e) => {
        const text = e.target.value;
        const value = entryValue(text, zeroIsOne);
        // A 0 that stands for 1 shows as 1 at once, so that the field never
        // holds a value its limits refuse while the task holds another.
        setDraft(zeroIsOne && text.trim() !== '' && Number(text) === 0 ? String(value) : text);
        onValue(value);
      }}
      onBlur={() => setDraft(null)}
    />
  );
}

export function SwitchRow({
  label,
  checked,
  onChange,
  testId,
}: {
  label: string;
  checked: boolean;
  onChange: (on: boolean) => void;
  testId?: string;
}) {
  return (
    <div className="flex items-center justify-between gap-4 py-1" data-testid={testId}>
      <span className="text-[12.5px] text-(--mv-ink-secondary)">{label}</span>
      <ToggleSwitch checked={checked} ariaLabel={label} onChange={onChange} />
    </div>
  );
}

/** The name of a medium's kind, as the media grid and the step lists show it. */
export function useMediaKindName(): (asset: MediaAsset) => string {
  const t = useTexts().reminders;
  return (asset) =>
    asset.kind === 'video' ? t.mediaKindVideo : asset.kind === 'animated_image' ? t.mediaKindAnim : t.mediaKindImage;
}
