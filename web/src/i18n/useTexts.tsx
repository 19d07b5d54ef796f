// The current language for a whole subtree. A view sets it once at its root
// (the dashboard from the settings, a popup from its payload) and any child
// reads the texts where it needs them instead of being handed the locale
// through every level in between.
import { createContext, use, useMemo, type ReactNode } from 'react';
import type { Dictionary } from './dictionary.zh-CN';
import { dictionaryFor, type Locale } from './locale';

interface LocaleTexts {
  locale: Locale;
  texts: Dictionary;
}

// Outside any provider the page speaks Chinese, as it does for a missing
// language setting.
const TextsContext = createContext<LocaleTexts>({ locale: 'zh-CN', texts: dictionaryFor('zh-CN') });

export function TextsProvider({ locale, children }: { locale: Locale; children: ReactNode }) {
  const value = useMemo(() => ({ locale, texts: dictionaryFor(locale) }), [locale]);
  return <TextsContext value={value}>{children}</TextsContext>;
}

/** The texts of the current language. */
export function useTexts(): Dictionary {
  return use(TextsContext).texts;
}

/** The current language, for what takes a locale (format helpers, a screen's props). */
export function useLocale(): Locale {
  return use(TextsContext).locale;
}
