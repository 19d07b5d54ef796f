import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { AppRouter } from './AppRouter';
import { installFakeBridge } from './testBridge';

function renderApp() {
  return render(
    <StrictMode>
      <AppRouter />
    </StrictMode>,
  );
}

afterEach(() => {
  cleanup();
  delete window.__MORVANITH__;
  window.location.hash = '';
});

describe('AppRouter', () => {
  it.each([
    ['#/dashboard', 'dashboard'],
    ['#/hud', 'hud'],
    ['#/overlay', 'overlay'],
  ])('renders %s as %s', (hash, name) => {
    window.location.hash = hash;
    renderApp();
    expect(screen.getByTestId('route').textContent).toBe(name);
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
      await waitFor(() => expect(screen.getByTestId('route').textContent).toBe(name));
    }
  });

  it('renders the dashboard in browser mode', () => {
    renderApp();
    expect(screen.getByTestId('route').textContent).toBe('dashboard');
    expect(screen.getByTestId('tick').textContent).toBe('—');
  });
});

describe('dashboard ticks', () => {
  it('shows each scheduler tick through one subscription and drops it on unmount', async () => {
    const fake = installFakeBridge();
    const view = renderApp();
    // StrictMode mounts effects twice; only one listener may survive.
    await waitFor(() => expect(fake.listenerCount('scheduler-tick')).toBe(1));

    act(() => fake.emit('scheduler-tick', { nearest_task_title: 'Eye rest', nearest_seconds: 42 }));
    expect(screen.getByTestId('tick').textContent).toBe('#1 · Eye rest · 42 s');

    act(() => fake.emit('scheduler-tick', { nearest_task_title: null, nearest_seconds: null }));
    expect(screen.getByTestId('tick').textContent).toBe('#2 · — · —');

    view.unmount();
    expect(fake.listenerCount('scheduler-tick')).toBe(0);
  });
});
