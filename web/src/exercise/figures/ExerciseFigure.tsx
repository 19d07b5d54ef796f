// Picks the animated figure of an exercise kind. Privacy mode, the custom
// kind and any kind without a figure of its own get the neutral orb.
import type { Locale, ModuleKind, PhaseCue } from '../types';
import { AnklePumpFigure } from './AnklePumpFigure';
import { BreathingFigure } from './BreathingFigure';
import { CalfRaiseFigure } from './CalfRaiseFigure';
import { CervicalFigure } from './CervicalFigure';
import { ChairSquatFigure } from './ChairSquatFigure';
import { EyeRestFigure } from './EyeRestFigure';
import { HipFlexorFigure } from './HipFlexorFigure';
import { HydrationGlass } from './HydrationGlass';
import { KegelFigure } from './KegelFigure';
import { LumbarFigure } from './LumbarFigure';
import { MicroCheckFigure } from './MicroCheckFigure';
import { PrivacyOrb } from './PrivacyOrb';
import { ThoracicFigure } from './ThoracicFigure';
import { UpperBackFigure } from './UpperBackFigure';
import { WristFigure } from './WristFigure';

export interface ExerciseFigureProps {
  kind: ModuleKind | (string & {});
  cue: PhaseCue;
  phaseProgress: number;
  privacyMode?: boolean;
  waterRatio?: number;
  modeId?: string | null;
  phaseIndex?: number;
  compact?: boolean;
  locale?: Locale;
}

export function ExerciseFigure({
  kind,
  cue,
  phaseProgress: progress,
  privacyMode = false,
  waterRatio = 0.5,
  modeId = null,
  phaseIndex = 0,
  compact = false,
  locale = 'zh-CN',
}: ExerciseFigureProps) {
  if (privacyMode) return <PrivacyOrb cue={cue} progress={progress} />;
  const en = locale === 'en';
  switch (kind) {
    case 'kegel':
      return <KegelFigure cue={cue} progress={progress} en={en} />;
    case 'calf_raise':
      return <CalfRaiseFigure cue={cue} progress={progress} standing={modeId === 'calf-standing'} en={en} />;
    case 'cervical':
      return <CervicalFigure cue={cue} progress={progress} modeId={modeId} phaseIndex={phaseIndex} en={en} />;
    case 'wrist':
      return <WristFigure cue={cue} progress={progress} modeId={modeId} phaseIndex={phaseIndex} />;
    case 'upper_back':
      return <UpperBackFigure cue={cue} progress={progress} modeId={modeId} />;
    case 'eye_rest':
      return <EyeRestFigure cue={cue} progress={progress} modeId={modeId} phaseIndex={phaseIndex} en={en} />;
    case 'chair_squat':
      return <ChairSquatFigure cue={cue} progress={progress} modeId={modeId} en={en} />;
    case 'hip_flexor':
      return <HipFlexorFigure cue={cue} progress={progress} modeId={modeId} phaseIndex={phaseIndex} en={en} />;
    case 'thoracic_rotation':
      return <ThoracicFigure cue={cue} progress={progress} modeId={modeId} phaseIndex={phaseIndex} en={en} />;
    case 'ankle_pump':
      return <AnklePumpFigure cue={cue} progress={progress} modeId={modeId} phaseIndex={phaseIndex} en={en} />;
    case 'standing':
      return <LumbarFigure cue={cue} progress={progress} modeId={modeId} phaseIndex={phaseIndex} />;
    case 'breathing':
      return <BreathingFigure cue={cue} progress={progress} modeId={modeId} phaseIndex={phaseIndex} />;
    case 'micro_check':
      return <MicroCheckFigure cue={cue} progress={progress} phaseIndex={phaseIndex} />;
    case 'hydration':
      return <HydrationGlass ratio={waterRatio} compact={compact} />;
    default:
      return <PrivacyOrb cue={cue} progress={progress} />;
  }
}
