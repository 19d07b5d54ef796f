// What the HUD and the overlay share about the one active popup: its session
// key, fetching it from the native side, and the outcome they send back.
import { IpcClient, type PopupOutcome } from '../ipc/IpcClient';
import type { ActivePopupPayload } from '../ipc/records';

/** The popup's session id, or the task id and trigger time when it has none. */
export function popupSessionKey(popup: ActivePopupPayload): string {
  return popup.session_id ? popup.session_id : `${popup.task.id}@${popup.triggered_at}`;
}

/** Waits before each of the three attempts to read the popup. */
export const FETCH_WAITS_MS = [0, 120, 300] as const;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * The active popup (or null when there is none), trying three times; after
 * the third failure the error goes to the console and the result is
 * undefined, so the caller keeps what it shows.
 */
export async function fetchActivePopup(failureText: string): Promise<ActivePopupPayload | null | undefined> {
  let lastError: unknown;
  for (const ms of FETCH_WAITS_MS) {
    if (ms > 0) await wait(ms);
    try {
      return await IpcClient.getActivePopup();
    } catch (err) {
      lastError = err;
    }
  }
  console.error(failureText, lastError);
  return undefined;
}

/** The outcome of a popup, addressed to it. */
export function sendOutcome(popup: ActivePopupPayload, outcome: Omit<PopupOutcome, 'sessionId' | 'taskId'>) {
  return IpcClient.completePopupAction({ ...outcome, sessionId: popup.session_id || null, taskId: popup.task.id });
}

/** The text of a refused command, whatever shape the refusal took. */
export function errorText(err: unknown): string {
  if (typeof err === 'string') return err;
  if (err instanceof Error) return err.message;
  return String(err);
}
