// A segmented choice: one pressed button among a few, in the page's
// segmented-control look.

export interface SegmentedOption<T extends string | number> {
  value: T;
  label: string;
}

export interface SegmentedProps<T extends string | number> {
  /** Names the group for assistive technology. */
  label: string;
  options: readonly SegmentedOption<T>[];
  value: T;
  onChange: (value: T) => void;
  testId?: string;
}

export function Segmented<T extends string | number>({ label, options, value, onChange, testId }: SegmentedProps<T>) {
  return (
    <div className="mv-segmented shrink-0" role="group" aria-label={label} data-testid={testId}>
      {options.map((option) => {
        const active = option.value === value;
        return (
          <button
            key={String(option.value)}
            type="button"
            className="mv-segmented-item whitespace-nowrap"
            data-active={active ? 'true' : 'false'}
            data-value={String(option.value)}
            aria-pressed={active}
            onClick={() => onChange(option.value)}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
