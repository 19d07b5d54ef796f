import { cleanup, render, screen } from '@testing-library/react';
import { memo, type ReactElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { TextsProvider, useLocale, useTexts, type Locale } from './index';

afterEach(cleanup);

function Probe() {
  const texts = useTexts();
  return <span data-testid="probe">{`${useLocale()} ${texts.nav.today} ${texts.common.save}`}</span>;
}

// A child that never re-renders because of its parent: only the context
// can bring it the new language.
const MemoProbe = memo(Probe);

describe('useTexts', () => {
  const cases: [string, ReactElement, string][] = [
    ['without a provider', <Probe />, 'zh-CN 概览 保存'],
    [
      'under a Chinese provider',
      <TextsProvider locale="zh-CN">
        <Probe />
      </TextsProvider>,
      'zh-CN 概览 保存',
    ],
    [
      'under an English provider',
      <TextsProvider locale="en">
        <Probe />
      </TextsProvider>,
      'en Overview Save',
    ],
    [
      'under an inner provider of another language',
      <TextsProvider locale="en">
        <TextsProvider locale="zh-CN">
          <Probe />
        </TextsProvider>
      </TextsProvider>,
      'zh-CN 概览 保存',
    ],
  ];
  it.each(cases)('reads the texts %s', (_name, tree, shown) => {
    render(tree);
    expect(screen.getByTestId('probe').textContent).toBe(shown);
  });

  it('brings a change of language to children that do not re-render with their parent', () => {
    const tree = (locale: Locale) => (
      <TextsProvider locale={locale}>
        <MemoProbe />
      </TextsProvider>
    );
    const view = render(tree('zh-CN'));
    view.rerender(tree('en'));
    expect(screen.getByTestId('probe').textContent).toBe('en Overview Save');
    view.rerender(tree('zh-CN'));
    expect(screen.getByTestId('probe').textContent).toBe('zh-CN 概览 保存');
  });
});
