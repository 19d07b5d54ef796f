import { afterEach, describe, expect, it, vi } from 'vitest';
import { resolveMediaUrl } from './mediaUrl';
import { installFakeBridge } from '../test/testBridge';

afterEach(() => {
  delete window.__MORVANITH__;
});

// [path, in browser mode, in shell mode (the fake bridge's media URL)]
const cases: [string | null | undefined, string | undefined, string | undefined][] = [
  [undefined, undefined, undefined],
  [null, undefined, undefined],
  ['', undefined, undefined],
  ['   \t\n ', undefined, undefined],
  ['user/a.png', '/user/a.png', 'mvmedia://localhost/user%2Fa.png'],
  ['//user/a.png', '/user/a.png', 'mvmedia://localhost/user%2Fa.png'],
  ['  /user/a b.png  ', '/user/a b.png', 'mvmedia://localhost/user%2Fa%20b.png'],
  ['///', '/', 'mvmedia://localhost/'],
  ['mvmedia://localhost/user%2Fa.png', 'mvmedia://localhost/user%2Fa.png', 'mvmedia://localhost/user%2Fa.png'],
  ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
  ['blob:morvanith://app/1234', 'blob:morvanith://app/1234', 'blob:morvanith://app/1234'],
  ['http://127.0.0.1:8080/x.mp4', 'http://127.0.0.1:8080/x.mp4', 'http://127.0.0.1:8080/x.mp4'],
  ['  https://example.org/x.png ', 'https://example.org/x.png', 'https://example.org/x.png'],
  // Only the listed schemes pass; anything else is a media-folder path.
  ['ftp://host/x.png', '/ftp://host/x.png', 'mvmedia://localhost/ftp%3A%2F%2Fhost%2Fx.png'],
  ['mvmedia:user/a.png', '/mvmedia:user/a.png', 'mvmedia://localhost/mvmedia%3Auser%2Fa.png'],
];

describe('resolveMediaUrl', () => {
  it.each(cases)('%j in browser mode gives %j', (path, browser) => {
    expect(resolveMediaUrl(path)).toBe(browser);
  });

  it.each(cases)('%j in shell mode gives %j (third column)', (path, _browser, shell) => {
    installFakeBridge();
    expect(resolveMediaUrl(path)).toBe(shell);
  });

  it('asks the bridge for the media scheme with the leading slashes removed', () => {
    const fake = installFakeBridge();
    const convert = vi.spyOn(fake.bridge, 'convertFileSrc').mockReturnValue('http://127.0.0.1:5000/k/user%2Fv.mp4');
    expect(resolveMediaUrl('//user/v.mp4')).toBe('http://127.0.0.1:5000/k/user%2Fv.mp4');
    expect(convert).toHaveBeenCalledWith('user/v.mp4', 'mvmedia');
  });
});
