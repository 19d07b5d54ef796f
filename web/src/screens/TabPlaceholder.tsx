import type { ReactNode } from 'react';

/** A tab whose screen is not there yet: its title and whatever it shows meanwhile. */
export function TabPlaceholder({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <section className="flex flex-col gap-5">
      <h1 data-testid="tab-placeholder" className="text-[22px] font-semibold tracking-tight">
        {title}
      </h1>
      {children}
    </section>
  );
}
