// The popup's guide model, the exercise stage and the page's own sounds.
export { CUE_IDS, guideWithVisuals, normaliseCue, resolvePopupGuide, type PopupGuide } from './popupGuide';
export { ExerciseStage, type ExerciseStageProps } from './ExerciseStage';
export { BUNDLED_MEDIA, isDisplayableMedia, mediaAddress, posterAddress } from './mediaAddress';
export { playCue, playPresetSound, resumeAudio } from './sounds';
export { createLiveValue, useLiveValue, useLiveValueSource, type LiveValue } from './liveValue';
