// Language choice, the two text dictionaries of the page, and the context
// through which a view's children read the texts of its language.
export { DICTIONARY_EN } from './dictionary.en';
export { DICTIONARY_ZH_CN, type Dictionary } from './dictionary.zh-CN';
export { dictionaryFor, normaliseLocale, type Locale } from './locale';
export { TextsProvider, useLocale, useTexts } from './useTexts';
