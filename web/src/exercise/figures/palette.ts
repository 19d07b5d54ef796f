// The figures' colours. The accent green and the water blue are the page's
// own tokens (with their values as fallbacks, so a figure drawn outside the
// styled page keeps its colours); the rest are the figures' own shades.

export const ACCENT = 'var(--mv-accent, #1e5b49)';
export const WATER = 'var(--mv-water, #2b6486)';

export const BRIGHT_GREEN = '#247A60';
export const LIGHT_BLUE = '#3B7A9E';
export const LIGHT_BLUE_2 = '#35789E';
export const BLUE_GREY = '#4A6B82';
export const TEAL = '#14B8A6';

export const HEAD = '#525B56';
export const DARKEST = '#3E4642';
export const LIMB = '#6A746E';
export const TORSO = '#78827C';
export const LIGHT_BODY = '#87918B';
export const FURNITURE = '#9BA49E';
export const FURNITURE_LEGS = '#B4BCB7';

export const PUPIL = '#0F172A';
export const HIGHLIGHT = '#F8FAFC';
export const WHITE = '#FFFFFF';
export const AMBER = '#F59E0B';
export const WARM = '#C27D2B';

export const PILL_TEXT = '#3C423E';
export const CAPTION = '#5C625E';
