// @vitest-environment node
// The positions, angles and labels the figures must show at the points of a
// phase where their behaviour is pinned down: ends of phases, turning points,
// the sides and directions chosen by the phase index.
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import type { PhaseCue } from '../types';
import { LIBRARY_KINDS } from '../workoutLibrary';
import { boxBreathPose, sighFill } from './BreathingFigure';
import { calfLift, CalfRaiseFigure } from './CalfRaiseFigure';
import { chinTuckRetraction, isometricDirection } from './CervicalFigure';
import { squatRise, squatWorking } from './ChairSquatFigure';
import { anklePumpAngle, anklePumpFlow } from './AnklePumpFigure';
import { blinkLid, focusNearness } from './EyeRestFigure';
import { ExerciseFigure } from './ExerciseFigure';
import { hipFlexorSide, lungePush } from './HipFlexorFigure';
import { glassWaterLevel } from './HydrationGlass';
import { kegelApexY, kegelLevel } from './KegelFigure';
import { ORB_RING_PATTERN, orbPose } from './PrivacyOrb';
import { twistPose } from './ThoracicFigure';
import { thumbAngle, wristAngle } from './WristFigure';

const sweep = (steps = 400) => Array.from({ length: steps + 1 }, (_, i) => i / steps);
const markup = (el: React.ReactElement) => renderToStaticMarkup(el);
const ORB_MARK = 'r="84"';

describe('the dispatcher', () => {
  const KINDS = [...LIBRARY_KINDS, 'hydration'];

  it.each(KINDS)('draws the orb for %s in privacy mode', (kind) => {
    const html = markup(<ExerciseFigure kind={kind} cue="hold" phaseProgress={0.4} privacyMode />);
    expect(html).toContain(ORB_MARK);
    expect(html).toContain('viewBox="0 0 280 184"');
  });

  it.each(['custom', 'no_such_kind', ''])('draws the orb for the kind "%s"', (kind) => {
    expect(markup(<ExerciseFigure kind={kind} cue="contract" phaseProgress={0.4} />)).toContain(ORB_MARK);
  });

  it('draws no orb for an exercise kind outside privacy mode', () => {
    for (const kind of KINDS) {
      expect(markup(<ExerciseFigure kind={kind} cue="hold" phaseProgress={0.4} />)).not.toContain(ORB_MARK);
    }
  });

  it('draws the glass in its own space, small when compact', () => {
    const full = markup(<ExerciseFigure kind="hydration" cue="focus" phaseProgress={0} />);
    const compact = markup(<ExerciseFigure kind="hydration" cue="focus" phaseProgress={0} compact />);
    expect(full).toContain('viewBox="0 0 160 150"');
    expect(full).toContain('width="176" height="144"');
    expect(compact).toContain('width="64" height="64"');
  });

  it('writes its labels in the language of the locale, Chinese by default', () => {
    const props = { kind: 'chair_squat', cue: 'contract' as const, phaseProgress: 0.9 };
    expect(markup(<ExerciseFigure {...props} locale="en" />)).toContain('Sit-to-Stand');
    expect(markup(<ExerciseFigure {...props} />)).toContain('椅式起坐');
    expect(markup(<ExerciseFigure {...props} modeId="squat-hover" locale="en" />)).toContain('45° Hover');
  });
});

describe('the privacy orb', () => {
  it('has an empty progress ring at the start of a phase and a closed one at its end', () => {
    const circumference = 2 * Math.PI * 68;
    for (const cue of ['contract', 'hold', 'relax', 'focus'] as const) {
      expect(orbPose(cue, 0).ringDash).toBe(0);
      expect(orbPose(cue, 1).ringDash).toBeGreaterThan(circumference - 0.5);
      expect(ORB_RING_PATTERN - orbPose(cue, 1).ringDash).toBeLessThan(circumference);
    }
  });

  it('gathers its petals on the inhale and spreads them on the exhale', () => {
    expect(orbPose('contract', 0).level).toBe(0);
    expect(orbPose('contract', 1).level).toBe(1);
    expect(orbPose('relax', 0).level).toBe(1);
    expect(orbPose('relax', 1).level).toBe(0);
  });
});

describe('the water glass', () => {
  it.each([
    ['an empty goal shows 12 %', 0, 122 - 76 * 0.12],
    ['half the goal', 0.5, 84],
    ['the goal met', 1, 46],
    ['past the goal stays full', 1.8, 46],
    ['a negative share shows 12 %', -3, 122 - 76 * 0.12],
    ['an unknown share shows 12 %', Number.NaN, 122 - 76 * 0.12],
    ['an infinite share stays full', Number.POSITIVE_INFINITY, 46],
  ])('%s', (_, ratio, level) => {
    expect(glassWaterLevel(ratio)).toBeCloseTo(level, 9);
  });
});

describe('the cervical figure', () => {
  it('pushes in the four isometric directions in phase order', () => {
    expect([0, 1, 2, 3].map(isometricDirection)).toEqual([0, 1, 2, 3]);
  });

  it('draws the palm where each isometric direction puts it', () => {
    const at = (phaseIndex: number) =>
      markup(
        <ExerciseFigure
          kind="cervical"
          modeId="cervical-isometric"
          cue="hold"
          phaseProgress={0.3}
          phaseIndex={phaseIndex}
        />,
      );
    expect(at(0)).toContain('cx="164"');
    expect(at(1)).toContain('cx="113"');
    expect(at(2)).toContain('cx="114" cy="54"');
    expect(at(3)).toContain('cx="166" cy="54"');
  });

  it('retracts the chin fully by 1/1.4 of a contraction and releases 65 % of it', () => {
    expect(chinTuckRetraction('contract', 0)).toBe(0);
    expect(chinTuckRetraction('contract', 1 / 1.4)).toBeCloseTo(1, 12);
    expect(chinTuckRetraction('hold', 0.5)).toBe(1);
    expect(chinTuckRetraction('relax', 1)).toBeCloseTo(0.35, 12);
  });
});

describe('the wrist figure', () => {
  it('sweeps the thumb three times between -148 and -54 degrees', () => {
    const angles = sweep(600).map(thumbAngle);
    expect(Math.min(...angles)).toBeCloseTo(-148, 6);
    expect(Math.max(...angles)).toBeCloseTo(-54, 6);
    const turns = angles.filter((a, i) => i > 0 && i < angles.length - 1 && a > angles[i - 1]! && a >= angles[i + 1]!);
    expect(turns).toHaveLength(3);
  });

  it.each([
    ['extends to -50 degrees by the end of a contraction', 'contract', 1, false, -50],
    ['flexes to 48 degrees in the middle of a hold', 'hold', 0.5, false, 48],
    ['rests flat at the end of a release', 'relax', 1, false, 0],
    ['circles 32 degrees each way', 'relax', 0.25, true, 32],
  ] as const)('%s', (_, cue, p, circles, deg) => {
    expect(wristAngle(cue, p, circles)).toBeCloseTo(deg, 9);
  });
});

describe('the breathing figure', () => {
  it('takes the sigh from 25 % to 80 %, tops up to 100 % and empties to 25 %', () => {
    expect(sighFill('contract', 0)).toBe(0.25);
    expect(sighFill('contract', 1)).toBeCloseTo(0.8, 12);
    expect(sighFill('hold', 1)).toBeCloseTo(1, 12);
    expect(sighFill('relax', 1)).toBeCloseTo(0.25, 12);
    const html = markup(<ExerciseFigure kind="breathing" cue="hold" phaseProgress={1} />);
    expect(html).toContain('>100%<');
  });

  it('runs the box dot clockwise round the corners, one side per phase', () => {
    const corners = [0, 1, 2, 3].map((k) => boxBreathPose(k, 0));
    expect(corners.map(({ x, y }) => [x, y])).toEqual([
      [92, 40],
      [188, 40],
      [188, 136],
      [92, 136],
    ]);
    // Each side ends where the next begins, the inner square included; the fourth wraps round.
    for (let k = 0; k < 4; k += 1) {
      expect(boxBreathPose(k, 1)).toEqual(boxBreathPose(k + 1, 0));
    }
  });
});

describe('the chair squat', () => {
  it('never lets the hover squat sit: its lowest rise is 0.25', () => {
    const rises = (['contract', 'hold', 'relax'] as const).flatMap((cue) =>
      sweep().map((p) => squatRise(cue, p, true)),
    );
    expect(Math.min(...rises)).toBeCloseTo(0.25, 9);
    expect(squatRise('hold', 0.75, true)).toBeCloseTo(0.25, 12);
  });

  it.each([
    ['stands at the end of a sit-to-stand contraction', 'contract', 1, false, 1],
    ['sits at the end of a sit-to-stand release', 'relax', 1, false, 0],
    ['lowers the hover to 0.28 by the end of its contraction', 'contract', 1, true, 0.28],
    ['stands the hover up at the end of its release', 'relax', 1, true, 1],
  ] as const)('%s', (_, cue, p, hover, rise) => {
    expect(squatRise(cue, p, hover)).toBeCloseTo(rise, 12);
  });

  it('works the legs low in the hover and high in the sit-to-stand', () => {
    expect([0.3, 0.49, 0.5, 0.9].map((x) => squatWorking(x, true))).toEqual([true, true, false, false]);
    expect([0.3, 0.65, 0.66, 1].map((x) => squatWorking(x, false))).toEqual([false, false, true, true]);
  });
});

describe('the hip flexor figure', () => {
  it.each([
    ['hip-chair-drop', 0, 'left'],
    ['hip-chair-drop', 1, 'right'],
    ['hip-lunge', 0, 'left'],
    ['hip-lunge', 1, 'left'],
    ['hip-lunge', 2, 'right'],
  ] as const)('%s phase %s stretches the %s hip', (modeId, phaseIndex, side) => {
    expect(hipFlexorSide(modeId, phaseIndex)).toBe(side);
  });

  it('joins the lunge push and the switch without a jump', () => {
    expect(lungePush('contract', 1)).toBeCloseTo(lungePush('relax', 0), 12);
    expect(lungePush('contract', 0.5)).toBeCloseTo(10, 12);
    expect(lungePush('relax', 1)).toBe(0);
  });

  it('labels the switch while releasing and the side otherwise', () => {
    const lunge = (cue: PhaseCue, phaseIndex: number) =>
      markup(
        <ExerciseFigure
          kind="hip_flexor"
          modeId="hip-lunge"
          cue={cue}
          phaseProgress={0.5}
          phaseIndex={phaseIndex}
          locale="en"
        />,
      );
    expect(lunge('relax', 1)).toContain('Switch');
    expect(lunge('contract', 0)).toContain('Left Iliopsoas');
    expect(lunge('contract', 2)).toContain('Right Iliopsoas');
  });
});

describe('the thoracic twist', () => {
  it.each([
    [0, 'contract', 0, 0, 5],
    [1, 'hold', -1, 1, 4],
    [2, 'contract', 0, 0, 5],
    [3, 'hold', 1, 1, 4],
  ] as const)('phase %s (%s) turns %s, fully by two thirds of the phase', (phaseIndex, cue, direction, turn, lift) => {
    const pose = twistPose(cue, 1, phaseIndex);
    expect(pose.direction).toBe(direction);
    expect(pose.turn).toBeCloseTo(turn, 12);
    expect(pose.lift).toBeCloseTo(lift, 12);
    expect(twistPose(cue, 2 / 3, phaseIndex).turn).toBeCloseTo(turn, 12);
  });
});

describe('the ankle pump', () => {
  it('runs the foot from the contraction into the hold without a jump, at -38 degrees', () => {
    expect(anklePumpAngle('contract', 0)).toBe(-10);
    expect(anklePumpAngle('contract', 1)).toBeCloseTo(-38, 12);
    expect(anklePumpAngle('hold', 0)).toBeCloseTo(-38, 12);
    expect(anklePumpAngle('hold', 1)).toBeCloseTo(28, 12);
  });

  it('sends two flow dots half a phase apart from the ankle toward the knee', () => {
    expect(anklePumpFlow(0)).toEqual([
      { along: 0, opacity: 1 },
      { along: 0.41, opacity: 0.75 },
    ]);
    const late = anklePumpFlow(0.9);
    expect(late[0]!.along).toBeCloseTo(0.738, 12);
    expect(late[1]!.along).toBeCloseTo(0.328, 12);
  });
});

describe('the calf raise', () => {
  const badge = (cue: PhaseCue, p: number, en = true) =>
    markup(<CalfRaiseFigure cue={cue} progress={p} standing={false} en={en} />);

  it.each([
    ['the end of a contraction', 'contract', 1, '+65mm'],
    ['the end of a release', 'relax', 1, '+0mm'],
    ['the start of a focus phase', 'focus', 0, '+23mm'],
    ['the end of a focus phase', 'focus', 1, '+23mm'],
    ['the start of a hold', 'hold', 0, 'Soleus'],
    ['the end of a hold', 'hold', 1, 'Soleus'],
  ] as const)('shows %s as %s', (_, cue, p, text) => {
    expect(badge(cue, p)).toContain(`>${text}<`);
  });

  it('names the soleus in Chinese while holding', () => {
    expect(badge('hold', 0.5, false)).toContain('>比目鱼肌<');
  });

  it('draws the standing routine standing and the seated one seated', () => {
    const at = (modeId: string) =>
      markup(<ExerciseFigure kind="calf_raise" modeId={modeId} cue="hold" phaseProgress={0.5} locale="en" />);
    expect(at('calf-standing')).toContain('>Standing<');
    expect(at('calf-seated')).toContain('>Seated<');
    expect(calfLift('focus', 0.3)).toBe(0.35);
  });
});

describe('the pelvic floor figure', () => {
  it('lifts the sling by 50 units at the top of a contraction and lets it down on release', () => {
    expect(kegelApexY(kegelLevel('contract', 0))).toBe(144);
    expect(kegelApexY(kegelLevel('contract', 1))).toBeCloseTo(94, 12);
    expect(kegelApexY(kegelLevel('relax', 1))).toBeCloseTo(144, 12);
    expect(kegelLevel('focus', 0.7)).toBe(0.25);
  });
});

describe('the eye figure', () => {
  it('blinks four times per phase, with the lid open at both ends', () => {
    const lids = sweep(2000).map(blinkLid);
    expect(lids[0]).toBe(0);
    expect(lids[lids.length - 1]).toBe(0);
    const blinks = lids.filter((l, i) => l > 0 && !(lids[i - 1]! > 0));
    expect(blinks).toHaveLength(4);
    expect(Math.max(...lids)).toBeCloseTo(66, 1);
  });

  it('focuses near during the contraction and far during the focus phase, joining smoothly', () => {
    expect(focusNearness('contract', 1)).toBeCloseTo(1, 12);
    expect(focusNearness('focus', 0)).toBeCloseTo(1, 12);
    expect(focusNearness('focus', 1)).toBeCloseTo(0, 12);
    expect(focusNearness('contract', 0)).toBeCloseTo(0, 12);
  });

  it.each([
    ['eye-standard', 'focus', 0, '6m+'],
    ['eye-focus-palm', 'contract', 0, 'Near Focus · 30cm'],
    ['eye-focus-palm', 'focus', 1, 'Far Relax · 6m+'],
  ] as const)('shows the scene of %s phase %s', (modeId, cue, phaseIndex, text) => {
    const html = markup(
      <ExerciseFigure
        kind="eye_rest"
        modeId={modeId}
        cue={cue}
        phaseIndex={phaseIndex}
        phaseProgress={0.5}
        locale="en"
      />,
    );
    expect(html).toContain(`>${text}<`);
  });
});
