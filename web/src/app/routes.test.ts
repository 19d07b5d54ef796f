import { describe, expect, it } from 'vitest';
import { isDashboardRoute, type Route, routeOfHash } from './routes';

describe('routeOfHash', () => {
  const cases: [string, Route][] = [
    ['#/hud', 'hud'],
    ['#hud', 'hud'],
    ['#/hud?x', 'hud'],
    ['#hudsomething', 'hud'],
    ['#/overlay', 'overlay'],
    ['#overlay', 'overlay'],
    ['#/overlay?session=3', 'overlay'],
    ['', 'dashboard'],
    ['#', 'dashboard'],
    ['#/', 'dashboard'],
    ['#/dashboard', 'dashboard'],
    ['#/anything', 'dashboard'],
    // Only one "/" is skipped, and the name must lead the fragment.
    ['#//hud', 'dashboard'],
    ['#/x/hud', 'dashboard'],
  ];
  it.each(cases)('%j selects %s', (hash, route) => {
    expect(routeOfHash(hash)).toBe(route);
  });
});

describe('isDashboardRoute', () => {
  it.each([
    ['', true],
    ['#', true],
    ['#/', true],
    ['#/dashboard', true],
    ['#/anything', true],
    ['#//hud', true],
    ['#/hud', false],
    ['#hud', false],
    ['#/hud?x', false],
    ['#/overlay', false],
    ['#overlay', false],
  ])('%j is the dashboard: %s', (hash, expected) => {
    expect(isDashboardRoute(hash)).toBe(expected);
  });
});
