import { useLocale, type Locale } from '../i18n';

interface LanguageRowProps {
  onChoose: (locale: Locale) => void;
}

const CHOICES: readonly { locale: Locale; label: string }[] = [
  { locale: 'zh-CN', label: '中文' },
  { locale: 'en', label: 'EN' },
];

/** The sidebar's language switch: a label and a two-item segmented control. */
export function LanguageRow({ onChoose }: LanguageRowProps) {
  const locale = useLocale();
  const label = locale === 'en' ? 'Lang' : '语言';
  return (
    <div className="flex items-center justify-between gap-2 px-1.5">
      <div className="text-[11.5px] text-(--mv-ink-muted)">{label}</div>
      <div className="mv-segmented" role="group" aria-label={label}>
        {CHOICES.map((choice) => {
          const active = choice.locale === locale;
          return (
            <button
              key={choice.locale}
              type="button"
              data-testid={choice.locale === 'en' ? 'lang-en' : 'lang-zh'}
              data-active={active ? 'true' : 'false'}
              aria-pressed={active}
              className="mv-segmented-item"
              onClick={() => onChoose(choice.locale)}
            >
              {choice.label}
            </button>
          );
        })}
      </div>
    </div>
  );
}
