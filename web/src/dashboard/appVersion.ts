/** Shown when the data names no version. */
export const FALLBACK_APP_VERSION = '0.1.3';

export function appVersionOf(version: string | null | undefined): string {
  return version || FALLBACK_APP_VERSION;
}
