// The page's look: icons, the switch control and the theme hook. The token
// style sheet (tokens.css) is pulled in once by the page's style sheet.
export * from './icons';
export { ToggleSwitch, type ToggleSwitchProps } from './ToggleSwitch';
export { useLightTheme } from './useLightTheme';
