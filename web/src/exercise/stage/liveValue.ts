// A value that changes on every drawn frame (an animation's progress, a
// countdown) held outside React state: only the components that read it
// render again when it changes, not the whole view around them. Painted in
// software and run by the engine's interpreter, rendering a whole popup or
// tab at the animation's rate cost several times what the figure alone does.
import { useState, useSyncExternalStore } from 'react';

export interface LiveValue<T> {
  get: () => T;
  set: (value: T) => void;
  subscribe: (listener: () => void) => () => void;
}

export function createLiveValue<T>(initial: T): LiveValue<T> {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set: (value) => {
      if (Object.is(value, current)) return;
      current = value;
      for (const listener of [...listeners]) listener();
    },
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** One live value for the life of the component. */
export function useLiveValueSource<T>(initial: T): LiveValue<T> {
  const [value] = useState(() => createLiveValue(initial));
  return value;
}

/** Reads a live value; the component renders again whenever it changes. */
export function useLiveValue<T>(value: LiveValue<T>): T {
  return useSyncExternalStore(value.subscribe, value.get, value.get);
}
