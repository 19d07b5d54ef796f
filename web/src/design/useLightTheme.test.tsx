import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useLightTheme } from './useLightTheme';

function Themed({ theme }: { theme: string | null }) {
  useLightTheme(theme);
  return null;
}

afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute('data-theme');
});

describe('useLightTheme', () => {
  it.each(['light', 'dark', 'system', '', null])('sets the light theme whatever the setting (%j)', (theme) => {
    render(<Themed theme={theme} />);
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });

  it('replaces a theme set by someone else', () => {
    document.documentElement.setAttribute('data-theme', 'dark');
    render(<Themed theme="dark" />);
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });
});
