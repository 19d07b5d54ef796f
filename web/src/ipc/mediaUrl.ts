import { pageBridge } from './bridge';

/** The scheme under which the native side serves stored media. */
export const MEDIA_SCHEME = 'mvmedia';

const PASS_THROUGH = ['blob:', 'data:', 'http://', 'https://', `${MEDIA_SCHEME}://`];

/**
 * The address of a media file for an <img> or <video>. Addresses that are
 * already complete (blob, data, web and media-scheme URLs) come back as they
 * are; anything else is a path relative to the media folder, which the host
 * turns into a media-scheme URL. In browser mode such a path is served from
 * the development server's root instead. A blank or missing path gives none.
 */
export function resolveMediaUrl(path: string | null | undefined): string | undefined {
  if (path == null) return undefined;
  const trimmed = path.trim();
  if (trimmed === '') return undefined;
  if (PASS_THROUGH.some((prefix) => trimmed.startsWith(prefix))) return trimmed;
  const rest = trimmed.replace(/^\/+/, '');
  const bridge = pageBridge();
  return bridge ? bridge.convertFileSrc(rest, MEDIA_SCHEME) : `/${rest}`;
}
