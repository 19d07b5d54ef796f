// The animated exercise figures: the dispatcher the exercise stage uses, and
// the pieces other screens and tests reach for directly.
export { ExerciseFigure, type ExerciseFigureProps } from './ExerciseFigure';
export { PrivacyOrb } from './PrivacyOrb';
export { HydrationGlass } from './HydrationGlass';
export { CervicalFigure } from './CervicalFigure';
export { WristFigure } from './WristFigure';
export { UpperBackFigure } from './UpperBackFigure';
export { LumbarFigure } from './LumbarFigure';
export { BreathingFigure } from './BreathingFigure';
export { MicroCheckFigure } from './MicroCheckFigure';
export { ChairSquatFigure } from './ChairSquatFigure';
export { HipFlexorFigure } from './HipFlexorFigure';
export { ThoracicFigure } from './ThoracicFigure';
export { AnklePumpFigure } from './AnklePumpFigure';
export { CalfRaiseFigure } from './CalfRaiseFigure';
export { StandingCalfFigure } from './StandingCalfFigure';
export { KegelFigure } from './KegelFigure';
export { EyeRestFigure } from './EyeRestFigure';
export { solveTwoBoneLimb, type LimbJoint } from './solveTwoBoneLimb';
export { smoothstep, easeOutCubic } from './figureMath';
