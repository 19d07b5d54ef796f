import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ToggleSwitch } from './ToggleSwitch';

afterEach(cleanup);

function knobOf(button: HTMLElement): HTMLElement {
  const knob = button.querySelector<HTMLElement>('[data-part="knob"]');
  if (!knob) throw new Error('no knob');
  return knob;
}

describe('ToggleSwitch', () => {
  it('is a labelled switch that reports its state', () => {
    render(<ToggleSwitch checked onChange={() => {}} ariaLabel="Launch at login" />);
    const button = screen.getByRole('switch', { name: 'Launch at login' });
    expect(button.getAttribute('aria-checked')).toBe('true');
    expect(button.getAttribute('type')).toBe('button');
  });

  it.each([
    [false, true],
    [true, false],
  ])('when %s, a click asks for %s', (checked, wanted) => {
    const onChange = vi.fn();
    render(<ToggleSwitch checked={checked} onChange={onChange} />);
    fireEvent.click(screen.getByRole('switch'));
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith(wanted);
  });

  it('changes nothing by itself: the state comes only from the checked property', () => {
    render(<ToggleSwitch checked={false} onChange={() => {}} />);
    const button = screen.getByRole('switch');
    fireEvent.click(button);
    expect(button.getAttribute('aria-checked')).toBe('false');
  });

  it('ignores clicks while disabled and looks unavailable', () => {
    const onChange = vi.fn();
    render(<ToggleSwitch checked onChange={onChange} disabled />);
    const button = screen.getByRole('switch');
    fireEvent.click(button);
    expect(onChange).not.toHaveBeenCalled();
    expect(button.style.opacity).toBe('0.4');
    expect(button.style.cursor).toBe('not-allowed');
  });

  it('draws a 38 x 22 track in the accent colour when on and the off colour when off', () => {
    const { rerender } = render(<ToggleSwitch checked onChange={() => {}} />);
    const button = screen.getByRole('switch');
    expect(button.style.width).toBe('38px');
    expect(button.style.height).toBe('22px');
    expect(button.style.background).toBe('var(--mv-accent)');
    expect(button.style.opacity).toBe('1');
    rerender(<ToggleSwitch checked={false} onChange={() => {}} />);
    expect(button.style.background).toBe('var(--mv-switch-off)');
  });

  it('moves its 18 px knob to 18 px when on and 2 px when off', () => {
    const { rerender } = render(<ToggleSwitch checked onChange={() => {}} />);
    const knob = knobOf(screen.getByRole('switch'));
    expect(knob.style.width).toBe('18px');
    expect(knob.style.height).toBe('18px');
    expect(knob.style.transform).toBe('translateX(18px)');
    expect(knob.style.background).toBe('var(--mv-switch-knob-on)');
    rerender(<ToggleSwitch checked={false} onChange={() => {}} />);
    expect(knob.style.transform).toBe('translateX(2px)');
    expect(knob.style.background).toBe('rgb(255, 255, 255)');
  });
});
