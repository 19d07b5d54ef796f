// The figure gallery: for one kind (?kind=) and language (?lang=), every cue
// at three progress points, then every phase of every routine at mid-phase.
// The browser tests screenshot it; nothing here ships.
import { createRoot } from 'react-dom/client';
import { ExerciseFigure } from '../src/exercise/figures';
import { libraryFor, type ExerciseKind, type Locale, type PhaseCue } from '../src/exercise';
import { CUES, GALLERY_KINDS, PROGRESS_POINTS } from './cases';
import '../src/design/tokens.css';

const params = new URLSearchParams(location.search);
const locale: Locale = params.get('lang') === 'en' ? 'en' : 'zh-CN';
const kind = params.get('kind') ?? 'cervical';

interface Cell {
  caption: string;
  kind: string;
  cue: PhaseCue;
  progress: number;
  modeId?: string | null;
  phaseIndex?: number;
  privacy?: boolean;
  waterRatio?: number;
  compact?: boolean;
}

function cellsOf(name: string): { title: string; cells: Cell[] }[] {
  if (name === 'hydration') {
    const ratios = [0, 0.25, 0.5, 0.75, 1, 1.5, Number.NaN];
    return [
      {
        title: 'ratio',
        cells: ratios.map((r) => ({ caption: `ratio ${r}`, kind: name, cue: 'focus', progress: 0, waterRatio: r })),
      },
      {
        title: 'compact',
        cells: ratios.map((r) => ({
          caption: `ratio ${r}`,
          kind: name,
          cue: 'focus',
          progress: 0,
          waterRatio: r,
          compact: true,
        })),
      },
    ];
  }
  const privacy = name === 'privacy';
  const sections: { title: string; cells: Cell[] }[] = CUES.map((cue) => ({
    title: cue,
    cells: PROGRESS_POINTS.map((p): Cell => ({
      caption: `${cue} p=${p}`,
      kind: privacy ? 'custom' : name,
      cue,
      progress: p,
      privacy,
    })),
  }));
  if (privacy) return sections;
  const guide = libraryFor(locale)[name as ExerciseKind];
  for (const mode of guide?.modes ?? []) {
    sections.push({
      title: `${mode.id} · ${mode.name}`,
      cells: mode.phases.map((ph, i): Cell => ({
        caption: `#${i} ${ph.cue} · ${ph.label}`,
        kind: name,
        cue: ph.cue,
        progress: 0.5,
        modeId: mode.id,
        phaseIndex: i,
      })),
    });
  }
  return sections;
}

function Gallery() {
  const sections = cellsOf(kind);
  return (
    <main style={{ padding: 12, background: 'var(--mv-stage-bg)', fontSize: 11, color: 'var(--mv-ink)' }}>
      <h1 style={{ fontSize: 14, margin: '0 0 8px' }} data-testid="gallery-title">
        {kind} · {locale}
      </h1>
      <nav style={{ display: 'none' }}>
        {GALLERY_KINDS.map((k) => (
          <a key={k} href={`?kind=${k}&lang=${locale}`}>
            {k}
          </a>
        ))}
      </nav>
      {sections.map((section) => (
        <section key={section.title} style={{ marginBottom: 6 }}>
          <h2 style={{ fontSize: 11, margin: '4px 0' }}>{section.title}</h2>
          <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
            {section.cells.map((cell, i) => (
              <figure
                key={i}
                data-testid="figure-cell"
                style={{ margin: 0, width: 260, background: '#fff', borderRadius: 10, padding: 2 }}
              >
                <ExerciseFigure
                  kind={cell.kind}
                  cue={cell.cue}
                  phaseProgress={cell.progress}
                  privacyMode={cell.privacy ?? false}
                  waterRatio={cell.waterRatio ?? 0.5}
                  modeId={cell.modeId ?? null}
                  phaseIndex={cell.phaseIndex ?? 0}
                  compact={cell.compact ?? false}
                  locale={locale}
                />
                <figcaption style={{ textAlign: 'center', whiteSpace: 'nowrap', overflow: 'hidden' }}>
                  {cell.caption}
                </figcaption>
              </figure>
            ))}
          </div>
        </section>
      ))}
    </main>
  );
}

createRoot(document.getElementById('root')!).render(<Gallery />);
