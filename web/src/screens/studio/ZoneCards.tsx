// Browsing the library: one card per body zone, then the chips of the kinds
// the zone (or the discreet filter) lists.
import { KindIcon } from '../../design';
import { BODY_ZONES, EXERCISE_KINDS, postureLabel, type BodyZoneId, type ExerciseKind } from '../../exercise';
import type { ExerciseKindInfo } from '../../exercise';
import { kindDisplayName } from '../../format';
import { useLocale, useTexts } from '../../i18n';
import type { ReminderTask } from '../../ipc/records';

const isOn = (tasks: readonly ReminderTask[], taskId: string) => tasks.some((t) => t.id === taskId && t.enabled);

interface ZoneCardsProps {
  tasks: readonly ReminderTask[];
  selectedZone: BodyZoneId;
  onSelect: (zone: BodyZoneId) => void;
}

export function ZoneCards({ tasks, selectedZone, onSelect }: ZoneCardsProps) {
  const t = useTexts().workouts;
  const locale = useLocale();
  return (
    <div className="grid grid-cols-2 gap-3 lg:grid-cols-3" data-testid="studio-zones">
      {BODY_ZONES.map((zone) => {
        const kinds = EXERCISE_KINDS.filter((row) => row.zone === zone.id);
        const enabled = kinds.filter((row) => isOn(tasks, row.taskId)).length;
        const selected = zone.id === selectedZone;
        return (
          <button
            key={zone.id}
            type="button"
            aria-pressed={selected}
            data-testid="studio-zone"
            data-zone={zone.id}
            className={`mv-card flex items-start gap-3 p-3.5 text-left transition-colors hover:bg-(--mv-surface-subtle) ${
              selected ? 'border-(--mv-accent)!' : ''
            }`}
            onClick={() => onSelect(zone.id)}
          >
            <span
              className={`flex h-9 w-9 shrink-0 items-center justify-center rounded-[9px] ${
                selected ? 'bg-(--mv-accent) text-(--mv-accent-fg)' : 'bg-(--mv-accent-tint) text-(--mv-accent)'
              }`}
            >
              <KindIcon kind={zone.representativeKind} size={19} />
            </span>
            <span className="min-w-0 flex-1">
              <span className="block text-[13px] font-semibold">{zone.title[locale]}</span>
              <span className="mt-0.5 block text-[11.5px] leading-snug text-(--mv-ink-muted)">
                {zone.symptomHint[locale]}
              </span>
              {enabled > 0 && (
                <span className="mv-badge mv-badge-accent mt-1.5 tabular-nums">
                  {t.zoneActiveBadge(enabled, kinds.length)}
                </span>
              )}
            </span>
          </button>
        );
      })}
    </div>
  );
}

interface KindChipsProps {
  tasks: readonly ReminderTask[];
  kinds: readonly ExerciseKindInfo[];
  selected: ExerciseKind;
  onSelect: (kind: ExerciseKind) => void;
}

export function KindChips({ tasks, kinds, selected, onSelect }: KindChipsProps) {
  const locale = useLocale();
  return (
    <div className="flex flex-wrap gap-2" role="group" aria-label={useTexts().nav.workouts} data-testid="studio-kinds">
      {kinds.map((row) => {
        const active = row.kind === selected;
        const on = isOn(tasks, row.taskId);
        return (
          <button
            key={row.kind}
            type="button"
            aria-pressed={active}
            data-testid="studio-kind"
            data-kind={row.kind}
            className={`flex items-center gap-2 rounded-[10px] border px-3 py-2 text-left transition-colors ${
              active
                ? 'border-(--mv-accent) bg-(--mv-accent) text-(--mv-accent-fg)'
                : 'border-(--mv-border) bg-(--mv-surface) hover:bg-(--mv-surface-subtle)'
            }`}
            onClick={() => onSelect(row.kind)}
          >
            <KindIcon kind={row.kind} size={17} />
            <span className="flex flex-col leading-tight">
              <span className="text-[12.5px] font-medium">{kindDisplayName(row.kind, locale)}</span>
              <span className={`text-[10.5px] ${active ? 'opacity-80' : 'text-(--mv-ink-muted)'}`}>
                {postureLabel(row.posture, locale)}
              </span>
            </span>
            {on && (
              <span
                className={`h-1.5 w-1.5 rounded-full ${active ? 'bg-(--mv-accent-fg)' : 'bg-(--mv-accent)'}`}
                data-testid="studio-kind-on"
                aria-hidden
              />
            )}
          </button>
        );
      })}
    </div>
  );
}
