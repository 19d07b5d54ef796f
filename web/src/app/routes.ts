export type Route = 'dashboard' | 'hud' | 'overlay';

/** The fragment without its "#" and one optional "/" after it. */
function fragmentRest(hash: string): string {
  const rest = hash.startsWith('#') ? hash.slice(1) : hash;
  return rest.startsWith('/') ? rest.slice(1) : rest;
}

/**
 * The screen for an address fragment. All three windows load the same
 * document and differ only in the fragment; matching is by prefix, so a
 * query or suffix after the route name does not matter, and anything that
 * names neither popup view is the dashboard.
 */
export function routeOfHash(hash: string): Route {
  const rest = fragmentRest(hash);
  if (rest.startsWith('hud')) return 'hud';
  if (rest.startsWith('overlay')) return 'overlay';
  return 'dashboard';
}

export function isDashboardRoute(hash: string): boolean {
  return routeOfHash(hash) === 'dashboard';
}
