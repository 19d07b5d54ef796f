import { cleanup, render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import * as icons from './icons';
import { BrandLogo, BrandMark, KindIcon, NavIcon, PresetIcon, StrokeIcon, type NavIconName } from './icons';

afterEach(cleanup);

const KINDS = [
  'cervical',
  'kegel',
  'calf_raise',
  'eye_rest',
  'hydration',
  'wrist',
  'upper_back',
  'standing',
  'breathing',
  'micro_check',
  'chair_squat',
  'hip_flexor',
  'thoracic_rotation',
  'ankle_pump',
];
const PRESETS = ['sit_stand', 'post_lunch', 'posture_align', 'walk_break'];
const NAV: NavIconName[] = ['overview', 'schedule', 'studio', 'analytics', 'settings', 'privacy'];
const LUCIDE = [
  'ArrowLeft',
  'ArrowRight',
  'ArrowUpRight',
  'Check',
  'ChevronLeft',
  'ChevronRight',
  'Download',
  'Pause',
  'Play',
  'Plus',
  'RefreshCw',
  'RotateCcw',
  'Volume2',
  'VolumeX',
  'X',
  'Film',
  'Image',
  'SlidersHorizontal',
  'Trash2',
  'Upload',
];

function svgOf(element: ReactElement): SVGSVGElement {
  const { container } = render(element);
  const svg = container.querySelector('svg');
  if (!svg) throw new Error('no svg');
  return svg;
}

/** The drawing inside the frame, to tell pictograms apart. */
function drawing(element: ReactElement): string {
  const html = svgOf(element).innerHTML;
  cleanup();
  return html;
}

function expectLineFrame(svg: SVGSVGElement, size: number) {
  expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
  expect(svg.getAttribute('width')).toBe(String(size));
  expect(svg.getAttribute('height')).toBe(String(size));
  expect(svg.getAttribute('fill')).toBe('none');
  expect(svg.getAttribute('stroke')).toBe('currentColor');
  expect(svg.getAttribute('stroke-width')).toBe('1.6');
  expect(svg.getAttribute('stroke-linecap')).toBe('round');
  expect(svg.getAttribute('stroke-linejoin')).toBe('round');
  expect(svg.getAttribute('aria-hidden')).toBe('true');
}

/** Shapes filled faintly in the current colour: each pictogram has exactly one. */
function accentShapes(svg: SVGSVGElement): Element[] {
  return [...svg.querySelectorAll('[fill="currentColor"]')].filter((shape) => {
    const opacity = Number(shape.getAttribute('fill-opacity'));
    return opacity >= 0.1 && opacity <= 0.16;
  });
}

describe('StrokeIcon', () => {
  it('frames its children as a 20 px line icon by default', () => {
    const svg = svgOf(
      <StrokeIcon className="text-red-500">
        <path d="M1 1h2" />
      </StrokeIcon>,
    );
    expectLineFrame(svg, 20);
    expect(svg.getAttribute('class')).toBe('text-red-500');
    expect(svg.querySelector('path')?.getAttribute('d')).toBe('M1 1h2');
  });
});

describe('KindIcon', () => {
  it.each(KINDS)('%s is a 20 px line pictogram with one accent shape', (kind) => {
    const svg = svgOf(<KindIcon kind={kind} />);
    expectLineFrame(svg, 20);
    expect(accentShapes(svg)).toHaveLength(1);
  });

  it('draws a different pictogram for every kind', () => {
    const drawings = KINDS.map((kind) => drawing(<KindIcon kind={kind} />));
    expect(new Set(drawings).size).toBe(KINDS.length);
  });

  it('draws the clock for custom and for any kind it does not know', () => {
    const clock = drawing(<KindIcon kind="custom" />);
    expect(drawing(<KindIcon kind="pilates" />)).toBe(clock);
    expect(drawing(<KindIcon kind="constructor" />)).toBe(clock);
    expect(drawing(<NavIcon name="schedule" />)).toBe(clock);
    for (const kind of KINDS) expect(drawing(<KindIcon kind={kind} />), kind).not.toBe(clock);
  });

  it('takes a size and a class', () => {
    const svg = svgOf(<KindIcon kind="kegel" size={32} className="shrink-0" />);
    expectLineFrame(svg, 32);
    expect(svg.getAttribute('class')).toBe('shrink-0');
  });
});

describe('PresetIcon', () => {
  it.each(PRESETS)('%s is a 20 px line pictogram with one accent shape', (iconKey) => {
    const svg = svgOf(<PresetIcon iconKey={iconKey} />);
    expectLineFrame(svg, 20);
    expect(accentShapes(svg)).toHaveLength(1);
  });

  it('draws a different pictogram for every preset, and the clock for an unknown key', () => {
    const drawings = PRESETS.map((iconKey) => drawing(<PresetIcon iconKey={iconKey} />));
    expect(new Set(drawings).size).toBe(PRESETS.length);
    expect(drawings).not.toContain(drawing(<KindIcon kind="custom" />));
    expect(drawing(<PresetIcon iconKey="nap" />)).toBe(drawing(<KindIcon kind="custom" />));
  });
});

describe('NavIcon', () => {
  it.each(NAV)('%s is an 18 px line pictogram with one accent shape', (name) => {
    const svg = svgOf(<NavIcon name={name} />);
    expectLineFrame(svg, 18);
    expect(accentShapes(svg)).toHaveLength(1);
  });

  it('draws a different pictogram for every name', () => {
    const drawings = NAV.map((name) => drawing(<NavIcon name={name} />));
    expect(new Set(drawings).size).toBe(NAV.length);
  });

  it('fills the last of the four overview tiles', () => {
    const tiles = [...svgOf(<NavIcon name="overview" />).querySelectorAll('rect')];
    expect(tiles.map((tile) => tile.getAttribute('fill'))).toEqual([null, null, null, 'currentColor']);
  });
});

describe('BrandLogo and BrandMark', () => {
  it('draws the logo at 28 px on its dark rounded square', () => {
    const svg = svgOf(<BrandLogo />);
    expect(svg.getAttribute('viewBox')).toBe('0 0 40 40');
    expect(svg.getAttribute('width')).toBe('28');
    expect(svg.getAttribute('aria-hidden')).toBe('true');
    const square = svg.querySelector('rect');
    expect(square?.getAttribute('fill')).toBe('#17332B');
    expect(square?.getAttribute('width')).toBe('37');
    expect(square?.getAttribute('rx')).toBe('9.5');
    const strokes = [...svg.querySelectorAll('path')].map((p) => [
      p.getAttribute('stroke'),
      p.getAttribute('stroke-width'),
    ]);
    expect(strokes).toEqual([
      ['#F4F6F4', '2.1'],
      ['#58C4A3', '1.8'],
      ['#F4F6F4', '1.8'],
    ]);
    expect(svg.querySelector('circle')?.getAttribute('r')).toBe('1.15');
  });

  it('draws the mark at 16 px without the square, its inner arc in the accent colour', () => {
    const svg = svgOf(<BrandMark />);
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg.getAttribute('width')).toBe('16');
    expect(svg.querySelector('rect')).toBeNull();
    const strokes = [...svg.querySelectorAll('path')].map((p) => [
      p.getAttribute('stroke'),
      p.getAttribute('stroke-width'),
    ]);
    expect(strokes).toEqual([
      ['currentColor', '1.9'],
      ['var(--mv-accent)', '1.7'],
      ['currentColor', '1.7'],
    ]);
  });

  it('opens both arcs of the logo to the right', () => {
    const arcs = [...svgOf(<BrandLogo />).querySelectorAll('path')].slice(0, 2);
    for (const arc of arcs) {
      const numbers = (arc.getAttribute('d') ?? '').match(/-?\d+(\.\d+)?/g)?.map(Number) ?? [];
      const [startX, startY] = numbers;
      const [endX, endY] = numbers.slice(-2);
      expect(startX).toBeGreaterThan(20);
      expect(endX).toBe(startX);
      expect(startY).toBeLessThan(20);
      expect(endY).toBeGreaterThan(20);
    }
  });
});

describe('Lucide icons', () => {
  it.each(LUCIDE)('%s is offered with a 2 px stroke', (name) => {
    const Icon = (icons as Record<string, unknown>)[name] as ((props: { size: number }) => ReactElement) | undefined;
    expect(Icon, name).toBeDefined();
    if (!Icon) return;
    const svg = svgOf(<Icon size={16} />);
    expect(svg.getAttribute('stroke-width')).toBe('2');
    expect(svg.getAttribute('width')).toBe('16');
  });
});
