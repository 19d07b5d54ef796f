/*
 * Builds short cues from recipes of tone partials and hands them to the platform as complete WAV
 * files in memory. The play functions drop inaudible requests and pick a recipe;
 * synthesize_cue_wav then adds its partials into one float buffer, limits the sum and writes
 * header and samples. Each cue is made afresh from constant tables, with no state kept between
 * calls.
 */
#include "core/engine/sound_cues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace mv {
namespace {

// Wave, recipe and envelope arithmetic is all single precision on purpose:
// the sample counts and sample values are defined by 32-bit float results
// (1.44 s, for one, is a little above 1.44 in 32 bits and gains a sample).
constexpr float kRate = static_cast<float>(kCueSampleRate);
constexpr float kSamplePeriod = 1.0f / kRate;
constexpr float kTwoPi = 6.28318530717958647692f;
// ln(0.001): the decay falls to -60 dB over its length.
constexpr float kDecayToMinus60Db = -6.9077549f;
constexpr float kPeakLimit = 0.98f;

// A steady tone has equal start and end frequencies and a glide of 0. The values are matched by
// position, so their order must follow the fields of TonePartial.
constexpr TonePartial sine(float start, float duration, float start_hz, float end_hz, float glide,
                           float gain, float attack) {
  return TonePartial{start, duration, start_hz, end_hz, glide, gain, attack, false};
}

// Rises from 520 to 1180 Hz in the first 0.11 s and stays there for the remaining 0.12 s.
constexpr std::array kDrop{sine(0, 0.23f, 520, 1180, 0.11f, 0.34f, 0.015f)};
// The higher partials are softer and shorter, so the tone grows duller as it dies away.
constexpr std::array kBowl{
    sine(0, 1.4f, 220, 220, 0, 0.28f, 0.04f),
    sine(0, 1.15f, 440, 440, 0, 0.15f, 0.04f),
    sine(0, 0.9f, 659.25f, 659.25f, 0, 0.10f, 0.04f),
};
constexpr std::array kWoodblock{TonePartial{0, 0.10f, 760, 490, 0.065f, 0.40f, 0.003f, true}};
constexpr std::array kChime{
    sine(0, 0.65f, 523.25f, 523.25f, 0, 0.22f, 0.02f),
    sine(0.09f, 0.65f, 659.25f, 659.25f, 0, 0.22f, 0.02f),
    sine(0.18f, 0.65f, 783.99f, 783.99f, 0, 0.22f, 0.02f),
};

// Note i starts at 0.08 * i seconds, so the last begins at 0.24 s and ends at 0.89 s, inside the
// recipe's 0.92 s. The four gains add up to 0.88, which stays below kPeakLimit even if all peaks
// met.
constexpr std::array<TonePartial, 4> complete_partials() {
  constexpr std::array<float, 4> hz{523.25f, 659.25f, 783.99f, 1046.5f};
  std::array<TonePartial, 4> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = sine(0.08f * static_cast<float>(i), 0.65f, hz[i], hz[i], 0, 0.22f, 0.02f);
  }
  return out;
}
constexpr std::array kComplete = complete_partials();
constexpr std::array kContract{sine(0, 0.25f, 440, 587.33f, 0.16f, 0.24f, 0.02f)};
constexpr std::array kHold{sine(0, 0.25f, 659.25f, 659.25f, 0, 0.24f, 0.02f)};
constexpr std::array kRelax{sine(0, 0.25f, 523.25f, 392, 0.18f, 0.24f, 0.02f)};
constexpr std::array kDefaultCue{sine(0, 0.25f, 493.88f, 493.88f, 0, 0.24f, 0.02f)};

// The second value is the length of the whole sound. It must reach past the end of the last
// partial, or render_partial cuts that one off before its closing fade; here 0.25 s leaves 0.02 s
// of silence after the drop.
const SoundRecipe kDropRecipe{kDrop, 0.25f};
const SoundRecipe kBowlRecipe{kBowl, 1.44f};
const SoundRecipe kWoodblockRecipe{kWoodblock, 0.12f};
const SoundRecipe kChimeRecipe{kChime, 0.86f};
const SoundRecipe kCompleteRecipe{kComplete, 0.92f};
const SoundRecipe kContractRecipe{kContract, 0.27f};
const SoundRecipe kHoldRecipe{kHold, 0.27f};
const SoundRecipe kRelaxRecipe{kRelax, 0.27f};
const SoundRecipe kDefaultCueRecipe{kDefaultCue, 0.27f};

// Float to unsigned with saturation: negative and not-a-number give 0.
std::size_t to_count(float x) {
  // Written as a negation because every comparison with not-a-number is false, so that case lands
  // here too.
  if (!(x > 0.0f)) return 0;
  // 2^64 as a float; anything at or above it saturates.
  if (x >= 18446744073709551616.0f) return std::numeric_limits<std::size_t>::max();
  // Drops the fraction; callers round or take the ceiling first. The checks above matter because
  // converting an out-of-range float is undefined.
  return static_cast<std::size_t>(x);
}

std::size_t saturating_add(std::size_t a, std::size_t b) {
  return b > std::numeric_limits<std::size_t>::max() - a ? std::numeric_limits<std::size_t>::max() : a + b;
}

// Overlapping partials can exceed the limit and are clipped here: 1.0 becomes 0.98 * 32767,
// rounded to 32112. Not-a-number passes through the clamp and is turned into silence before the
// cast.
std::int16_t to_pcm16(float x) {
  const float scaled = std::round(std::clamp(x, -kPeakLimit, kPeakLimit) * 32767.0f);
  if (std::isnan(scaled)) return 0;
  if (scaled <= -32768.0f) return std::numeric_limits<std::int16_t>::min();
  if (scaled >= 32767.0f) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(scaled);
}

std::uint32_t saturate_u32(std::size_t n) {
  return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(n);
}

// The array type admits only four-character literals; their closing zero is not written.
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// WAV numbers are stored low byte first: 0x1234 goes out as 34 12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

// Adds one partial to what is already in the buffer, so partials may overlap and come in any
// order. Whatever lies beyond the buffer's end is cut off.
void render_partial(const TonePartial& p, float volume_factor, std::vector<float>& samples) {
  const std::size_t n = samples.size();
  const std::size_t s = to_count(std::round(p.start_secs * kRate));
  const std::size_t d = to_count(std::round(p.duration_secs * kRate));
  const std::size_t first = std::min(s, n);
  // A duration that rounds to 0 still gets one sample. The saturating sum keeps a huge duration
  // from wrapping round to a small end.
  const std::size_t end = std::min(saturating_add(first, std::max<std::size_t>(d, 1)), n);
  if (s >= end) return;

  // The lower bounds keep the divisions by attack, decay and tail away from zero, and a duration
  // of at least 0.01 keeps the clamp's upper bound above its lower one. For the drop they give
  // attack 0.015, decay 0.215 and tail 0.006.
  const float dur = std::fmax(p.duration_secs, 0.01f);
  const float attack = std::clamp(p.attack_secs, 0.001f, dur / 2.0f);
  const float decay = std::fmax(dur - attack, 0.005f);
  const float tail = std::fmin(dur * 0.25f, 0.006f);
  const float amplitude = p.gain * volume_factor;

  const bool glides = p.glide_secs > 0.0001f && std::fabs(p.end_hz - p.start_hz) > 0.1f;
  // The glide moves by equal ratios, not equal steps in Hz: halfway from 520 to 1180 the drop is
  // at about 783 Hz. The 20 Hz floor keeps zero and negative values out of the logarithm.
  const float glide_log = glides ? std::log(std::fmax(p.end_hz, 20.0f) / std::fmax(p.start_hz, 20.0f)) : 0.0f;

  float phase = 0.0f;
  for (std::size_t i = 0; i < end - first; ++i) {
    const float t = static_cast<float>(i) * kSamplePeriod;
    const float freq = glides ? p.start_hz * std::exp(std::fmin(1.0f, t / p.glide_secs) * glide_log) : p.start_hz;
    // A straight rise to 1, then an exponential fall; halfway through the decay the level is about
    // 0.03.
    const float env = t < attack ? t / attack
                                 : std::exp(kDecayToMinus60Db * std::fmin(1.0f, std::fmax(0.0f, (t - attack) / decay)));
    float wave;
    if (p.triangle) {
      // The quarter turn makes the triangle start at zero and rise, as the sine does: phase 0
      // gives 0, a quarter turn gives 1, three quarters give -1.
      const float x = phase / kTwoPi + 0.25f;
      wave = 1.0f - 4.0f * std::fabs((x - std::trunc(x)) - 0.5f);
    } else {
      wave = std::sin(phase);
    }
    // A short fade at the very end keeps the cut from clicking.
    const float rem = std::fmax(0.0f, dur - t);
    const float fade = rem < tail ? rem / tail : 1.0f;
    samples[first + i] += fade * (env * amplitude * wave);
    // The phase is carried from sample to sample, not computed from t, so a gliding frequency
    // causes no jump in the wave. Wrapping it at a full turn keeps float precision from fading
    // over a long tone.
    phase = std::fmod(phase + freq * kTwoPi * kSamplePeriod, kTwoPi);
  }
}

}  // namespace

// Null means silence and comes only from "mute", so callers must test for it. An unknown name gets
// the drop.
const SoundRecipe* named_sound_recipe(std::string_view name) {
  if (name == "mute") return nullptr;
  if (name == "bowl") return &kBowlRecipe;
  if (name == "woodblock") return &kWoodblockRecipe;
  if (name == "chime") return &kChimeRecipe;
  return &kDropRecipe;
}

// Has no silent choice: an unknown id gets the default cue.
const SoundRecipe& phase_cue_recipe(std::string_view id) {
  if (id == "complete") return kCompleteRecipe;
  if (id == "contract") return kContractRecipe;
  if (id == "hold") return kHoldRecipe;
  if (id == "relax") return kRelaxRecipe;
  return kDefaultCueRecipe;
}

std::vector<std::uint8_t> synthesize_cue_wav(std::span<const TonePartial> partials, float total_secs,
                                             float volume) {
  const float volume_factor = std::clamp(volume, 0.05f, 1.0f);
  // Rounds up to whole samples and makes at least one, so a zero or negative length still gives a
  // well-formed file.
  const std::size_t n = std::max<std::size_t>(to_count(std::ceil(total_secs * kRate)), 1);
  std::vector<float> samples(n, 0.0f);
  for (const TonePartial& p : partials) render_partial(p, volume_factor, samples);

  const std::uint32_t data_size = saturate_u32(n > std::numeric_limits<std::size_t>::max() / 2
                                                   ? std::numeric_limits<std::size_t>::max()
                                                   : 2 * n);
  std::vector<std::uint8_t> out;
  out.reserve(platform::kWavHeaderBytes + 2 * n);
  put_tag(out, "RIFF");
  // This size counts the bytes after itself: the rest of the 44-byte header, 36, plus the data.
  put_u32(out, data_size > std::numeric_limits<std::uint32_t>::max() - 36 ? std::numeric_limits<std::uint32_t>::max()
                                                                            : data_size + 36);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  // The format block's length, followed by its fields in fixed order; the later ones are bytes per
  // second, bytes per sample and bits per sample, and must agree with the 16-bit mono data.
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, kCueSampleRate);
  put_u32(out, kCueSampleRate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  put_tag(out, "data");
  put_u32(out, data_size);
  // The cast keeps the bits of negative samples: -1 is written as FF FF.
  for (float x : samples) put_u16(out, static_cast<std::uint16_t>(to_pcm16(x)));
  return out;
}

// Exactly 0.01 is still silent. Anything above it plays at no less than 0.05, the floor set in
// synthesize_cue_wav, so 0.02 sounds the same as 0.05.
bool is_audible_volume(float volume) { return !(volume <= 0.01f); }

// Both ways to silence are checked before synthesis, so a muted cue costs no rendering.
void play_sound_cue(platform::Sound& sound, std::string_view name, float volume) {
  if (!is_audible_volume(volume)) return;
  const SoundRecipe* recipe = named_sound_recipe(name);
  if (recipe == nullptr) return;
  sound.play_wav_async(synthesize_cue_wav(recipe->partials, recipe->total_secs, volume));
}

// With no mute among the phase ids, volume alone can silence these cues.
void play_phase_cue(platform::Sound& sound, std::string_view id, float volume) {
  if (!is_audible_volume(volume)) return;
  const SoundRecipe& recipe = phase_cue_recipe(id);
  sound.play_wav_async(synthesize_cue_wav(recipe.partials, recipe.total_secs, volume));
}

}  // namespace mv
