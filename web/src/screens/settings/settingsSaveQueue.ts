// Preference changes are saved one after another, each on the newest
// settings: the whole record goes to the native side every time, so two
// quick changes sent side by side would each carry the other's old value and
// the later answer would undo the earlier change. Until the queue has drained
// and the dashboard has read the data again, the newest settings are the
// ones the last save answered, not the (older) ones the shell still holds.

import type { AppSettings } from '../../ipc/records';

export type SettingsPatch = Partial<AppSettings>;

export interface SaveQueueDeps {
  /** The settings the dashboard holds now. */
  held: () => AppSettings;
  /** Stores a whole record; resolves to what was stored. */
  save: (settings: AppSettings) => Promise<AppSettings>;
  /** Reads the dashboard data again. */
  refresh: () => Promise<void>;
  /** Called whenever the changes not yet shown by the held settings change. */
  onPendingChange?: (pending: SettingsPatch) => void;
  /** A step that had to run before a save failed; its change was not saved. */
  onStepFailed?: (error: unknown) => void;
}

interface Job {
  patch: SettingsPatch;
  /** Runs before the save (start at login); when it fails nothing is saved. */
  before?: () => Promise<unknown>;
  settled: ((stored: boolean) => void)[];
  started: boolean;
  failed: boolean;
}

export class SettingsSaveQueue {
  private readonly jobs: Job[] = [];
  /** Jobs since the queue last went idle, in order, for the pending view. */
  private readonly round: Job[] = [];
  private newest: AppSettings | null = null;
  private running = false;

  constructor(private deps: SaveQueueDeps) {}

  /** Replaces what the queue works with (a screen's newest properties); takes effect for the next step. */
  bind(deps: SaveQueueDeps): void {
    this.deps = deps;
  }

  /**
   * Queues a change. A plain change that follows another one not yet started
   * joins it, so a slider's many steps make few writes. Resolves to whether
   * the change was stored.
   */
  enqueue(patch: SettingsPatch, before?: () => Promise<unknown>): Promise<boolean> {
    return new Promise<boolean>((resolve) => {
      const last = this.jobs[this.jobs.length - 1];
      if (!before && last && !last.started && !last.before) {
        Object.assign(last.patch, patch);
        last.settled.push(resolve);
      } else {
        const job: Job = { patch: { ...patch }, settled: [resolve], started: false, failed: false };
        if (before) job.before = before;
        this.jobs.push(job);
        this.round.push(job);
      }
      this.announce();
      if (!this.running) void this.drain();
    });
  }

  /** The queued and saved changes the held settings may not show yet. */
  pending(): SettingsPatch {
    const merged: SettingsPatch = {};
    for (const job of this.round) if (!job.failed) Object.assign(merged, job.patch);
    return merged;
  }

  private announce() {
    this.deps.onPendingChange?.(this.pending());
  }

  private async drain() {
    this.running = true;
    let lastRefresh: Promise<void> | null = null;
    for (;;) {
      const job = this.jobs.shift();
      if (!job) {
        // Idle: once the dashboard's data shows the saves, it is the newest again.
        if (lastRefresh) {
          const waiting: Promise<void> = lastRefresh;
          lastRefresh = null;
          await waiting.catch(() => {});
          if (this.jobs.length > 0) continue;
        }
        break;
      }
      job.started = true;
      const stored = await this.run(job);
      if (stored) lastRefresh = this.deps.refresh();
      else {
        job.failed = true;
        this.announce();
      }
      for (const settle of job.settled) settle(stored);
    }
    this.newest = null;
    this.round.length = 0;
    this.running = false;
    this.announce();
  }

  private async run(job: Job): Promise<boolean> {
    if (job.before) {
      try {
        await job.before();
      } catch (err) {
        this.deps.onStepFailed?.(err);
        return false;
      }
    }
    const next: AppSettings = { ...(this.newest ?? this.deps.held()), ...job.patch };
    try {
      const stored = await this.deps.save(next);
      this.newest = stored && typeof stored === 'object' ? stored : next;
      return true;
    } catch {
      // The controls go back to the held settings; the page shows no message.
      return false;
    }
  }
}
