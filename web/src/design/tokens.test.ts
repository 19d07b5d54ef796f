// @vitest-environment node
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const sheet = readFileSync(new URL('./tokens.css', import.meta.url), 'utf8');

/** The declarations of the first rule whose selector list is exactly `selector`. */
function declarations(selector: string): Map<string, string> {
  const escaped = selector.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/,\s*/g, ',\\s*');
  const match = new RegExp(`(^|[}\\s])${escaped}\\s*\\{([^}]*)\\}`).exec(sheet);
  if (!match) throw new Error(`no rule for ${selector}`);
  const body = (match[2] ?? '').replace(/\/\*[\s\S]*?\*\//g, '');
  return new Map(
    body
      .split(';')
      .map((part) => part.trim())
      .filter(Boolean)
      .map((part) => {
        const colon = part.indexOf(':');
        return [
          part.slice(0, colon).trim(),
          part
            .slice(colon + 1)
            .trim()
            .replace(/\s+/g, ' '),
        ] as [string, string];
      }),
  );
}

describe('design tokens', () => {
  const tokens = declarations(":root, [data-theme='light']");

  it('set the light colour scheme on the root and on any light-themed element', () => {
    expect(tokens.get('color-scheme')).toBe('light');
  });

  it.each([
    ['--mv-bg', '#f5f5f2'],
    ['--mv-sidebar', '#ecece8'],
    ['--mv-surface', '#fff'],
    ['--mv-surface-subtle', '#f0f0ec'],
    ['--mv-surface-hover', '#eaeae5'],
    ['--mv-border', '#15171614'],
    ['--mv-border-strong', '#15171626'],
    ['--mv-ink', '#151716'],
    ['--mv-ink-secondary', '#5c625e'],
    ['--mv-ink-muted', '#8c938e'],
    ['--mv-accent', '#1e5b49'],
    ['--mv-accent-hover', '#17493a'],
    ['--mv-accent-fg', '#f7f9f8'],
    ['--mv-accent-tint', '#e6f0ec'],
    ['--mv-accent-border', '#1e5b493d'],
    ['--mv-water', '#2b6486'],
    ['--mv-water-tint', '#e7eff4'],
    ['--mv-warn', '#9e5633'],
    ['--mv-warn-tint', '#f6ede7'],
    ['--mv-warn-border', '#9e563338'],
    ['--mv-danger', '#b43e3e'],
    ['--mv-danger-tint', '#f9ebeb'],
    ['--mv-switch-off', '#15171629'],
    ['--mv-switch-knob-on', '#fff'],
    ['--mv-stage-bg', '#efefe9'],
    ['--mv-hud-bg', '#fcfcfaf7'],
    ['--mv-hud-ink', '#151716'],
    ['--mv-hud-muted', '#5c625e'],
    ['--mv-hud-border', '#1517161c'],
    ['--mv-hud-subtle', '#1517160e'],
    ['--mv-shadow-card', '0 1px 2px #0f121009'],
    ['--mv-shadow-hud', '0 14px 36px #0f141229, 0 1px 3px #0f141214'],
  ])('%s is %s', (token, value) => {
    expect(tokens.get(token)).toBe(value);
  });

  it('are defined once each', () => {
    const names = [...sheet.matchAll(/(--mv-[a-z-]+)\s*:/g)].map((m) => m[1]);
    expect(new Set(names).size).toBe(names.length);
  });

  it('are all that the classes refer to', () => {
    const used = new Set([...sheet.matchAll(/var\((--mv-[a-z-]+)\)/g)].map((m) => m[1]));
    for (const name of used) expect(tokens.has(name ?? ''), name).toBe(true);
  });
});

describe('global rules', () => {
  it('keep the document transparent, full height and without margins for the popup windows', () => {
    const rule = declarations('html, body, #root');
    expect(rule.get('background')).toBe('transparent');
    expect(rule.get('height')).toBe('100%');
    expect(rule.get('margin')).toBe('0');
    expect(rule.get('padding')).toBe('0');
  });

  it('smooth the type and use the system font stack with the Chinese faces', () => {
    const rule = declarations(':root');
    expect(rule.get('-webkit-font-smoothing')).toBe('antialiased');
    expect(rule.get('text-rendering')).toBe('optimizeLegibility');
    expect(rule.get('font-family')).toBe(
      "-apple-system, BlinkMacSystemFont, 'SF Pro Text', Inter, 'PingFang SC', 'Hiragino Sans GB', 'Microsoft YaHei UI', 'Segoe UI', sans-serif",
    );
  });

  it('draw thin rounded scroll bars', () => {
    expect(declarations('::-webkit-scrollbar').get('width')).toBe('6px');
    expect(declarations('::-webkit-scrollbar').get('height')).toBe('6px');
    expect(declarations('::-webkit-scrollbar-track').get('background')).toBe('transparent');
    expect(declarations('::-webkit-scrollbar-thumb').get('background')).toBe('#8c938e47');
    expect(declarations('::-webkit-scrollbar-thumb').get('border-radius')).toBe('9999px');
    expect(declarations('::-webkit-scrollbar-thumb:hover').get('background')).toBe('#8c938e7a');
  });
});

describe('own classes', () => {
  it.each([
    ['.mv-shell', 'background', 'var(--mv-bg)'],
    ['.mv-sidebar', 'border-right', '1px solid var(--mv-border)'],
    ['.mv-card', 'border-radius', '12px'],
    ['.mv-card', 'box-shadow', 'var(--mv-shadow-card)'],
    ['.mv-subtle', 'border-radius', '10px'],
    ['.mv-divider', 'border-color', 'var(--mv-border)'],
    ['.mv-icon-well', 'width', '36px'],
    ['.mv-icon-well', 'flex-shrink', '0'],
    ['.mv-btn-primary', 'background', 'var(--mv-accent)'],
    ['.mv-btn-primary:hover:not(:disabled)', 'background', 'var(--mv-accent-hover)'],
    ['.mv-btn-primary:disabled', 'opacity', '0.45'],
    ['.mv-btn-primary:disabled', 'cursor', 'not-allowed'],
    ['.mv-btn-secondary', 'border', '1px solid var(--mv-border-strong)'],
    ['.mv-btn-secondary:hover:not(:disabled)', 'background', 'var(--mv-surface-subtle)'],
    ['.mv-btn-ghost:hover', 'background', 'var(--mv-surface-hover)'],
    ['.mv-segmented', 'padding', '3px'],
    ['.mv-segmented-item', 'padding', '5px 11px'],
    [".mv-segmented-item[data-active='true']", 'box-shadow', '0 1px 2px #00000014'],
    ['.mv-input', 'outline', 'none'],
    ['.mv-input:focus', 'border-color', 'var(--mv-accent)'],
    ['.mv-badge', 'padding', '2px 7px'],
    ['.mv-badge-accent', 'border-color', 'var(--mv-accent-border)'],
    ['.tabular-nums', 'font-variant-numeric', 'tabular-nums'],
  ])('%s sets %s to %s', (selector, property, value) => {
    expect(declarations(selector).get(property)).toBe(value);
  });

  it('lay the three buttons out alike', () => {
    const rule = declarations('.mv-btn-primary, .mv-btn-secondary, .mv-btn-ghost');
    expect(rule.get('display')).toBe('inline-flex');
    expect(rule.get('gap')).toBe('6px');
    expect(rule.get('border-radius')).toBe('8px');
    expect(rule.get('font-weight')).toBe('500');
    expect(rule.get('transition-duration')).toBe('0.14s');
  });

  it('let the accent badge come after the plain badge so that it wins', () => {
    expect(sheet.indexOf('.mv-badge-accent {')).toBeGreaterThan(sheet.indexOf('.mv-badge {'));
  });
});

describe('the HUD entrance', () => {
  it('runs hudEnter once in 0.18 s and keeps the end state', () => {
    expect(declarations('.animate-hud-in').get('animation')).toBe(
      'hudEnter 0.18s cubic-bezier(0.16, 1, 0.3, 1) 1 forwards',
    );
  });

  it('goes from faded, raised 6 px and slightly small to rest', () => {
    const keyframes = /@keyframes hudEnter\s*\{([\s\S]*?)\n\}/.exec(sheet)?.[1] ?? '';
    expect(keyframes).toMatch(/from\s*\{\s*opacity: 0;\s*transform: translateY\(-6px\) scale\(0\.985\);\s*\}/);
    expect(keyframes).toMatch(/to\s*\{\s*opacity: 1;\s*transform: translateY\(0\) scale\(1\);\s*\}/);
  });

  it('does not move for users who prefer reduced motion', () => {
    expect(sheet).toMatch(
      /@media \(prefers-reduced-motion: reduce\)\s*\{\s*\.animate-hud-in\s*\{\s*animation: none;\s*\}\s*\}/,
    );
  });
});

describe('the page style sheet', () => {
  it('pulls in the tokens after Tailwind', () => {
    const page = readFileSync(new URL('../app/style.css', import.meta.url), 'utf8');
    const tailwind = page.indexOf("@import 'tailwindcss'");
    const tokens = page.indexOf("@import '../design/tokens.css'");
    expect(tailwind).toBeGreaterThanOrEqual(0);
    expect(tokens).toBeGreaterThan(tailwind);
  });
});
