import { describe, expect, it } from 'vitest';
import { type Route, routeOfHash } from './routes';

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
