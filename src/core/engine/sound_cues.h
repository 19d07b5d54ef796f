// Synthesised sounds: the tone recipes of the reminder sounds and of the
// exercise-phase cues, their rendering into a 16-bit mono PCM WAV image, and
// the entries that render a sound and hand it to the player. Every sound is
// rendered anew when it is needed; nothing is cached.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/ports/sound.h"

namespace mv {

inline constexpr std::uint32_t kCueSampleRate = 44100;

// One sine or triangle tone of a sound; all times in seconds from the start
// of the sound, frequencies in Hz.
struct TonePartial {
  float start_secs = 0;
  float duration_secs = 0;
  float start_hz = 0;
  float end_hz = 0;
  float glide_secs = 0;  // 0: a steady tone
  float gain = 0;        // peak amplitude before the volume factor
  float attack_secs = 0;
  bool triangle = false;
};

// A fixed list of partials and the rendered length of the whole sound.
struct SoundRecipe {
  std::span<const TonePartial> partials;
  float total_secs = 0;
};

// The reminder sound a task names: "drop", "bowl", "woodblock", "chime";
// "mute" has none (null); any other name, in any other case too, is "drop".
const SoundRecipe* named_sound_recipe(std::string_view name);

// The exercise-phase cue: "complete", "contract", "hold", "relax"; any other
// id gets the default cue.
const SoundRecipe& phase_cue_recipe(std::string_view id);

// Renders the partials into a WAV image of 44 + 2N bytes, N the sample count
// of `total_secs` (at least 1). The volume is clamped to 0.05..1.
std::vector<std::uint8_t> synthesize_cue_wav(std::span<const TonePartial> partials, float total_secs,
                                             float volume);

// Volumes of 0.01 and below are silence: nothing is rendered or played.
bool is_audible_volume(float volume);

// Plays the named reminder sound, or nothing for "mute" or a silent volume.
void play_sound_cue(platform::Sound& sound, std::string_view name, float volume);

// Plays the phase cue `id`, or nothing at a silent volume.
void play_phase_cue(platform::Sound& sound, std::string_view id, float volume);

}  // namespace mv
