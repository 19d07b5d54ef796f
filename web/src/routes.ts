export type Route = 'dashboard' | 'hud' | 'overlay';

/**
 * The screen for an address fragment. All three windows load the same
 * document and differ only in the fragment; any leading "#" and one "/"
 * after it are ignored, and matching is by prefix so a query or suffix
 * after the route name does not matter.
 */
export function routeOfHash(hash: string): Route {
  let rest = hash.startsWith('#') ? hash.slice(1) : hash;
  if (rest.startsWith('/')) rest = rest.slice(1);
  if (rest.startsWith('hud')) return 'hud';
  if (rest.startsWith('overlay')) return 'overlay';
  return 'dashboard';
}
