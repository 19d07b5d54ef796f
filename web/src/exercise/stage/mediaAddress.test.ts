import { afterEach, describe, expect, it } from 'vitest';
import type { MediaAsset } from '../../ipc/records';
import { installFakeBridge, uninstallFakeBridge } from '../../test/testBridge';
import { isDisplayableMedia, mediaAddress, posterAddress } from './mediaAddress';

const asset = (over: Partial<MediaAsset>): MediaAsset => ({
  id: 'usr_1',
  kind: 'image',
  source: 'user_upload',
  loop_playback: true,
  muted: true,
  ...over,
});

const STORED = 'user/0123456789abcdef0123.png';

afterEach(uninstallFakeBridge);

describe('media addresses', () => {
  it.each([
    [STORED, `mvmedia://localhost/${encodeURIComponent(STORED)}`],
    [`//${STORED}  `, `mvmedia://localhost/${encodeURIComponent(STORED)}`],
    ['https://example.com/a.png', undefined],
    ['http://127.0.0.1/a.png', undefined],
    ['data:image/png;base64,AAAA', undefined],
    ['file:///etc/passwd', undefined],
    ['blob:null/1234', undefined],
    ['mvmedia://localhost/user%2Fa.png', undefined],
    ['user/../settings.json', undefined],
    ['user/abc/../../x.png', undefined],
    ['other/0123abcd.png', undefined],
    ['user/0123ABCD.png', undefined],
    ['   ', undefined],
  ])('the stored path %j gives %j inside the program', (path, expected) => {
    installFakeBridge();
    expect(mediaAddress(asset({ local_rel_path: path }))).toBe(expected);
    expect(posterAddress(asset({ poster_rel_path: path }))).toBe(expected);
  });

  it('serves a stored file from the page root in a plain browser', () => {
    expect(mediaAddress(asset({ local_rel_path: STORED }))).toBe(`/${STORED}`);
  });

  it('shows a builtin reference only when the page carries that picture', () => {
    expect(mediaAddress(asset({ builtin_ref: 'https://example.com/a.png' }))).toBeUndefined();
    expect(mediaAddress(asset({ builtin_ref: 'constructor' }))).toBeUndefined();
  });
});

describe('isDisplayableMedia', () => {
  it.each([
    ['a stored picture', asset({ local_rel_path: STORED }), new Set<string>(), true],
    ['a stored video', asset({ kind: 'video', local_rel_path: STORED }), new Set<string>(), true],
    ['a vector drawing', asset({ kind: 'vector_svg', local_rel_path: STORED }), new Set<string>(), false],
    ['a medium that failed', asset({ local_rel_path: STORED }), new Set(['usr_1']), false],
    ['a web address', asset({ local_rel_path: 'https://example.com/a.png' }), new Set<string>(), false],
    ['no address at all', asset({}), new Set<string>(), false],
    ['no medium', undefined, new Set<string>(), false],
  ])('%s: %s', (_name, media, failed, expected) => {
    expect(isDisplayableMedia(media, failed)).toBe(expected);
  });
});
