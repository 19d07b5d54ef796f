// What the clipboard holds, as the host reads it for a paste into the task
// editor: the web engine hands the page no clipboard files, so the page asks
// the host (dashboard window only) and imports the answer as it would a drop
// or a picked file.
import { invokeCommand } from './invoke';
import type { UploadFile } from './IpcClient';

export interface ClipboardImage {
  mime: string;
  name: string;
  /** The picture's bytes, base64. */
  base64: string;
}

/** Copied files (paths as drops carry them), a picture, or nothing usable. */
export interface ClipboardMedia {
  paths?: string[];
  image?: ClipboardImage;
}

export function readClipboardMedia(): Promise<ClipboardMedia> {
  return invokeCommand<ClipboardMedia>('read_clipboard_media', {});
}

/** The clipboard's picture as a file to upload. */
export function clipboardImageFile(image: ClipboardImage): UploadFile {
  const text = atob(image.base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return new File([bytes], image.name, { type: image.mime });
}

/**
 * Whether a paste may carry media for the host to read: copied files, or
 * nothing the page itself can use. Text pasted into a text field is text.
 */
export function pasteMayHoldMedia(data: DataTransfer, target: EventTarget | null): boolean {
  const types = [...(data.types ?? [])];
  if (types.includes('text/uri-list')) return true;
  const intoField =
    target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA'].includes(target.tagName));
  return !(intoField && types.includes('text/plain'));
}
