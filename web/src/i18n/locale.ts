// Which of the two languages a stored value means, and that language's texts.
import { DICTIONARY_EN } from './dictionary.en';
import { DICTIONARY_ZH_CN, type Dictionary } from './dictionary.zh-CN';

/** The two languages the page is written in. */
export type Locale = 'zh-CN' | 'en';

/**
 * The page language for a stored language value (the `language` setting or a
 * popup payload's `language`): English for anything that starts with "en" in
 * any letter case ("EN", "en-US", "english"), Chinese for everything else,
 * including an empty or missing value.
 */
export function normaliseLocale(value: string | null | undefined): Locale {
  return typeof value === 'string' && value.toLowerCase().startsWith('en') ? 'en' : 'zh-CN';
}

/** The texts of a locale: English for "en", Chinese otherwise. */
export function dictionaryFor(locale: string): Dictionary {
  return locale === 'en' ? DICTIONARY_EN : DICTIONARY_ZH_CN;
}
