// Pure text helpers shared by the dashboard pages and the popup views.
export { BUILTIN_COPY, type TaskCopy } from './builtinCopy';
export { formatDuration } from './formatDuration';
export { formatTrigger } from './formatTrigger';
export { KIND_DISPLAY_NAMES, kindDisplayName } from './kindDisplayName';
export { localisedTaskCopy } from './localisedTaskCopy';
