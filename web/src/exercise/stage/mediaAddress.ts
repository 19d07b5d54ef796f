// Where a popup's picture or video comes from. Only two sources are trusted:
// files the program stored itself in the media folder ("user/" plus a hex
// content name), served through the media scheme, and pictures the page
// carries itself. Any other address in a task file (a web, data or file URL,
// a path that leaves the media folder) is never shown.
import { resolveMediaUrl } from '../../ipc/mediaUrl';
import type { MediaAsset } from '../types';

/** Pictures the page carries itself, by `builtin_ref`. The page ships none yet. */
export const BUNDLED_MEDIA: Readonly<Record<string, string>> = Object.freeze({});

/** A stored file: the "user" folder, a lower-case hex name and an extension. */
const STORED_MEDIA = /^user\/[0-9a-f]+\.[a-z0-9]+$/;

/** The media-scheme address of a stored file's path; none for any other path. */
export function storedMediaAddress(path: string | null | undefined): string | undefined {
  if (path == null) return undefined;
  const rest = path.trim().replace(/^\/+/, '');
  return STORED_MEDIA.test(rest) ? resolveMediaUrl(rest) : undefined;
}

/** The address a medium is shown from: its stored file, else its bundled picture. */
export function mediaAddress(asset: MediaAsset): string | undefined {
  const stored = storedMediaAddress(asset.local_rel_path);
  if (stored) return stored;
  const ref = asset.builtin_ref;
  return ref != null && Object.hasOwn(BUNDLED_MEDIA, ref) ? BUNDLED_MEDIA[ref] : undefined;
}

/** The still picture shown before a video plays. */
export function posterAddress(asset: MediaAsset): string | undefined {
  return storedMediaAddress(asset.poster_rel_path);
}

/** Whether the stage can show a medium: a picture or video with a trusted address that has not failed. */
export function isDisplayableMedia(asset: MediaAsset | null | undefined, failed: ReadonlySet<string>): boolean {
  if (!asset || asset.kind === 'vector_svg' || failed.has(asset.id)) return false;
  return mediaAddress(asset) !== undefined;
}
