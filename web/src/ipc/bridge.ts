// The page bridge that the native host injects into its own windows before
// the page's script runs. In an ordinary browser (page development) it is
// absent: commands then fail and events never arrive.

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

export interface DragDropEvent {
  type: 'enter' | 'over' | 'drop' | 'leave';
  /**
   * The dropped files' paths. A path is bytes: where it is not UTF-8 (and for
   * "%" itself) it arrives percent-encoded. Hand it to importUserMediaPath
   * exactly as it came; never decode or display-normalise it first.
   */
  paths: string[];
  position: { x: number; y: number } | null;
}

export interface PageBridge {
  /** Runs a command; rejects with the command's error text. */
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  /** Runs a command whose argument is a raw byte body plus request headers. */
  invokeRaw<T = unknown>(
    cmd: string,
    body: ArrayBuffer | Uint8Array | Blob,
    headers: Record<string, string>,
  ): Promise<T>;
  /** Subscribes to a named event; resolves to the function that unsubscribes. */
  listen<T = unknown>(event: string, handler: (e: HostEvent<T>) => void): Promise<() => void>;
  /** Turns a file path into a URL of the given custom scheme. */
  convertFileSrc(path: string, scheme: string): string;
  /** The web view's file drag-and-drop events; returns the function that unsubscribes. */
  onDragDrop(handler: (e: DragDropEvent) => void): () => void;
}

declare global {
  interface Window {
    __MORVANITH__?: PageBridge;
  }
}

export function pageBridge(): PageBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__MORVANITH__;
}

/** Shell mode: the page runs inside the native host's web view. */
export function isDesktopShell(): boolean {
  return pageBridge() !== undefined;
}

/**
 * Subscribes to a host event and returns a synchronous disposer, as effects
 * need. The bridge hands its unsubscribe function over only later, so a
 * disposal that comes first (a fast unmount, StrictMode's test remount)
 * unsubscribes as soon as it arrives instead of leaking the listener.
 * Without the bridge nothing is subscribed.
 */
export function subscribe<T>(event: string, handler: (payload: T) => void): () => void {
  const bridge = pageBridge();
  if (!bridge) return () => {};
  let disposed = false;
  let unlisten: (() => void) | undefined;
  bridge
    .listen<T>(event, (e) => {
      if (!disposed) handler(e.payload);
    })
    .then(
      (stop) => {
        if (disposed) stop();
        else unlisten = stop;
      },
      (err: unknown) => console.error(`Failed to listen to ${event}:`, err),
    );
  return () => {
    disposed = true;
    unlisten?.();
    unlisten = undefined;
  };
}

/**
 * Follows the web view's file drag-and-drop events (shell mode only; without
 * the bridge nothing arrives) and returns the function that stops.
 */
export function subscribeDragDrop(handler: (e: DragDropEvent) => void): () => void {
  const bridge = pageBridge();
  return bridge ? bridge.onDragDrop(handler) : () => {};
}
