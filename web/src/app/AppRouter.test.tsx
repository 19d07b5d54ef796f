import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppRouter } from './AppRouter';
import { BROWSER_MODE_ERROR } from '../ipc/invoke';
import { installFakeBridge, uninstallFakeBridge } from '../test/testBridge';
import { makeBootstrap, makeSnapshot } from '../test/testFixtures';

// The overview shows the nearest reminder of the snapshot it is handed.
vi.mock('../screens/overview/OverviewTab', async () => {
  const { LiveText } = await import('../dashboard/liveScheduler');
  return {
    OverviewTab: () => (
      <p data-testid="next-reminder">
        <LiveText select={(s) => `${s.nearest_task_title ?? '-'} · ${s.nearest_seconds ?? '-'} s`} />
      </p>
    ),
  };
});

// The popup views draw nothing until the native side hands them a popup;
// the router only has to pick them.
vi.mock('../popup/ReminderHud', () => ({ ReminderHud: () => <h1 data-testid="route">hud</h1> }));
vi.mock('../popup/BreakOverlay', () => ({ BreakOverlay: () => <h1 data-testid="route">overlay</h1> }));

function renderApp() {
  return render(
    <StrictMode>
      <AppRouter />
    </StrictMode>,
  );
}

afterEach(() => {
  cleanup();
  uninstallFakeBridge();
  window.location.hash = '';
});

describe('AppRouter', () => {
  it.each([
    ['#/hud', 'hud'],
    ['#/overlay', 'overlay'],
  ])('renders %s as %s', (hash, name) => {
    window.location.hash = hash;
    renderApp();
    expect(screen.getByTestId('route').textContent).toBe(name);
  });

  it('renders #/dashboard as the dashboard shell', () => {
    window.location.hash = '#/dashboard';
    renderApp();
    expect(screen.getByTestId('dashboard-shell')).toBeTruthy();
    expect(screen.queryByTestId('route')).toBeNull();
  });

  it('follows changes of the fragment', async () => {
    window.location.hash = '#/dashboard';
    renderApp();
    for (const [hash, name] of [
      ['#/hud', 'hud'],
      ['#/overlay', 'overlay'],
      ['#/dashboard', 'dashboard'],
    ] as const) {
      window.location.hash = hash;
      await waitFor(() =>
        expect(
          name === 'dashboard'
            ? screen.getByTestId('dashboard-shell').dataset.testid
            : screen.getByTestId('route').textContent,
        ).toBe(name === 'dashboard' ? 'dashboard-shell' : name),
      );
    }
  });

  it('renders the dashboard in browser mode, where it stays loading', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderApp();
    expect(screen.getByTestId('dashboard-shell').dataset.state).toBe('loading');
    await waitFor(() => expect(errors).toHaveBeenCalledWith('Failed to load bootstrap data:', BROWSER_MODE_ERROR));
    expect(screen.getByTestId('dashboard-shell').dataset.state).toBe('loading');
    errors.mockRestore();
  });
});

describe('dashboard ticks', () => {
  it('shows each scheduler tick through one subscription and drops it on unmount', async () => {
    const fake = installFakeBridge();
    fake.onInvoke((cmd) => {
      if (cmd === 'get_bootstrap_data') return makeBootstrap();
      throw `unexpected ${cmd}`;
    });
    const view = renderApp();
    await waitFor(() => expect(screen.getByTestId('next-reminder')).toBeTruthy());
    // StrictMode mounts effects twice; only one listener may survive.
    await waitFor(() => expect(fake.listenerCount('scheduler-tick')).toBe(1));

    act(() => fake.emit('scheduler-tick', makeSnapshot({ nearest_task_title: 'Eye rest', nearest_seconds: 42 })));
    expect(screen.getByTestId('next-reminder').textContent).toContain('Eye rest · 42 s');

    act(() => fake.emit('scheduler-tick', makeSnapshot()));
    expect(screen.getByTestId('next-reminder').textContent).toBe('- · - s');

    view.unmount();
    expect(fake.listenerCount('scheduler-tick')).toBe(0);
  });
});
