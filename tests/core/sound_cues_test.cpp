// The synthesised sounds: image layout, lengths, pitch, envelope, volume
// handling, the name lookups and what reaches the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/sound_cues.h"
#include "platform/fake/fake_sound.h"

namespace mv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Renders sound recipes to WAV images and measures the bytes that come out, so pitch, peak and
// length are checked without stored audio. Recipes come from named_sound_recipe or
// phase_cue_recipe, render hands them to synthesize_cue_wav, and samples_of turns the image back
// into numbers for peak and pitch_hz. The play tests give a FakeSound to the play functions and
// compare what it recorded with a fresh render, which relies on equal input giving identical
// bytes. Lookup results are compared by address, so a name must keep returning the same recipe
// object.
std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  // Little-endian. The widening comes before the shift because a high byte of 0x80 or more,
  // promoted to int, would be shifted into the sign bit. Nothing checks the bounds, so callers
  // make sure of the image size first.
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16_at(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::string tag_at(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

std::vector<int> samples_of(const Bytes& wav) {
  std::vector<int> out;
  // Samples start after the 44-byte header. The at + 1 test ignores an odd last byte, and the cast
  // to 16 bits restores the sign: 0xFFFF becomes -1.
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) out.push_back(static_cast<std::int16_t>(u16_at(wav, at)));
  return out;
}

// The volume goes through unclamped, so tests can see how the synthesiser treats values out of
// range.
Bytes render(const SoundRecipe& r, float volume) { return synthesize_cue_wav(r.partials, r.total_secs, volume); }

// Dereferences the lookup result, so it must not be given "mute", for which the lookup returns
// null.
const SoundRecipe& named(const char* name) { return *named_sound_recipe(name); }

// Gives 0 for an empty list. Samples are held as int, so even -32768 has a valid absolute value.
int peak(const std::vector<int>& s) {
  int m = 0;
  for (int x : s) m = std::max(m, std::abs(x));
  return m;
}

// Pitch from the upward zero crossings between two instants: the span from
// the first to the last crossing divided by the whole periods in between.
double pitch_hz(const std::vector<int>& s, double from_secs, double to_secs) {
  const auto lo = static_cast<std::size_t>(from_secs * 44100);
  const auto hi = std::min(s.size(), static_cast<std::size_t>(to_secs * 44100));
  std::optional<std::size_t> first;
  std::size_t last = 0;
  // Starts at -1 because n crossings enclose n - 1 periods. At 441 Hz crossings lie 100 samples
  // apart: three of them span 200 samples and 2 periods, and 2 × 44100 / 200 is 441.
  int periods = -1;
  // Begins one past lo because the test reads the sample before i.
  for (std::size_t i = lo + 1; i < hi; ++i) {
    // The earlier sample must be strictly negative, so a stretch of silence adds no crossings.
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (!first) first = i;
      last = i;
      ++periods;
    }
  }
  // With no crossing, first is empty; with one, the span is zero. Returning here avoids both the
  // bad dereference and the division by zero.
  if (periods < 1) return 0;
  return periods * 44100.0 / static_cast<double>(last - *first);
}

TEST(SoundCueWav, HeaderAndLengthOfEveryRecipe) {
  struct Case {
    const char* label;
    const SoundRecipe& recipe;
    std::uint32_t samples;
  } cases[] = {
      {"drop", named("drop"), 11025},
      // 1.44 in 32 bits lies just above 1.44, so the ceiling adds one sample.
      {"bowl", named("bowl"), 63505},
      {"woodblock", named("woodblock"), 5292},
      {"chime", named("chime"), 37926},
      {"complete", phase_cue_recipe("complete"), 40572},
      {"contract", phase_cue_recipe("contract"), 11907},
      {"hold", phase_cue_recipe("hold"), 11907},
      {"relax", phase_cue_recipe("relax"), 11907},
      {"other cue", phase_cue_recipe("focus"), 11907},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes wav = render(c.recipe, 0.72f);
    // Stops the test here on a wrong size, since the header reads below index without checks.
    ASSERT_EQ(wav.size(), 44u + 2u * c.samples);
    EXPECT_EQ(tag_at(wav, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes: the header's other 36 bytes
    // plus the data.
    EXPECT_EQ(u32_at(wav, 4), 2 * c.samples + 36);
    EXPECT_EQ(tag_at(wav, 8), "WAVE");
    EXPECT_EQ(tag_at(wav, 12), "fmt ");
    EXPECT_EQ(u32_at(wav, 16), 16u);
    EXPECT_EQ(u16_at(wav, 20), 1);  // PCM
    EXPECT_EQ(u16_at(wav, 22), 1);  // mono
    EXPECT_EQ(u32_at(wav, 24), 44100u);
    // Bytes per second: 44100 samples × 1 channel × 2 bytes.
    EXPECT_EQ(u32_at(wav, 28), 88200u);
    EXPECT_EQ(u16_at(wav, 32), 2);
    EXPECT_EQ(u16_at(wav, 34), 16);
    EXPECT_EQ(tag_at(wav, 36), "data");
    EXPECT_EQ(u32_at(wav, 40), 2 * c.samples);
    // Every partial starts at phase 0 with a zero envelope.
    EXPECT_EQ(samples_of(wav).front(), 0);
  }

  const Bytes drop = render(named("drop"), 0.72f);
  // Written as plain numbers, apart from the formulas above: 2 × 11025 is 22050 data bytes, plus
  // 44 makes 22094, less 8 makes 22086.
  EXPECT_EQ(drop.size(), 22094u);
  EXPECT_EQ(u32_at(drop, 4), 22086u);
  EXPECT_EQ(u32_at(drop, 40), 22050u);
}

TEST(SoundCueWav, DegenerateTotalLengthsGiveOneSilentSample) {
  const TonePartial tone{0, 0.1f, 440, 440, 0, 0.5f, 0.01f, false};
  // Zero, negative and NaN lengths still yield one sample, so the image is never without data.
  // 1e-9 s is far less than one sample and rounds up to one.
  for (float total : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e-9f}) {
    SCOPED_TRACE(total);
    const Bytes wav = synthesize_cue_wav({&tone, 1}, total, 1.0f);
    ASSERT_EQ(wav.size(), 46u);
    EXPECT_EQ(u32_at(wav, 40), 2u);
    EXPECT_EQ(u32_at(wav, 4), 38u);
    EXPECT_EQ(samples_of(wav), std::vector<int>{0});
  }
}

TEST(SoundCueRender, PitchFollowsTheRecipe) {
  // Windows sit after any glide has ended and before the tone has decayed
  // into the last bits.
  struct Case {
    const char* label;
    const SoundRecipe& recipe;
    // The last two rows expect a little more than the starting pitch, because the glide is already
    // rising inside the window and pitch_hz gives the mean over it.
    double from, to, hz;
  } cases[] = {
      {"drop glides up to 1180 Hz", named("drop"), 0.115, 0.20, 1180},
      {"woodblock glides down to 490 Hz", named("woodblock"), 0.066, 0.09, 490},
      {"contract ends at 587.33 Hz", phase_cue_recipe("contract"), 0.165, 0.21, 587.33},
      {"relax ends at 392 Hz", phase_cue_recipe("relax"), 0.185, 0.22, 392},
      {"hold stays at 659.25 Hz", phase_cue_recipe("hold"), 0.01, 0.21, 659.25},
      {"other cues stay at 493.88 Hz", phase_cue_recipe("anything"), 0.01, 0.21, 493.88},
      {"drop starts near 520 Hz", named("drop"), 0.0, 0.012, 540},
      {"contract starts near 440 Hz", phase_cue_recipe("contract"), 0.0, 0.02, 450},
  };
  for (const auto& c : cases) {
    const double hz = pitch_hz(samples_of(render(c.recipe, 1.0f)), c.from, c.to);
    // Crossings are known only to a whole sample, and at 1180 Hz a period is just over 37 samples,
    // so the check allows 3 percent, here about 35 Hz.
    EXPECT_NEAR(hz, c.hz, c.hz * 0.03) << c.label;
  }
}

TEST(SoundCueRender, PeakIsGainTimesClampedVolume) {
  // "drop" peaks where its 15 ms attack ends, at its gain 0.34 times the volume factor.
  struct Case {
    float volume;
    // The volume is held between 0.05 and 1, so 0.02 and 0 both render at 0.05, and 3 renders at
    // 1.
    double factor;
  } cases[] = {
      {1.0f, 1.0}, {0.5f, 0.5}, {0.05f, 0.05}, {0.02f, 0.05}, {0.0f, 0.05}, {3.0f, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    const std::vector<int> s = samples_of(render(named("drop"), c.volume));
    const double full = 0.34 * c.factor * 32767;
    // The extra 1 allows for rounding. The lower bound is looser because a wave crest need not
    // fall exactly where the attack ends; at full volume the target is 0.34 × 32767, about 11141.
    EXPECT_LE(peak(s), full + 1);
    EXPECT_GE(peak(s), full * 0.96);
    // Compares magnitudes, since the largest swing may be a trough. The attack of 0.015 s × 44100
    // is 661.5, hence sample 662.
    const auto at = std::max_element(s.begin(), s.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
    // Within one period (under 80 samples) of the end of the attack, sample 662.
    EXPECT_NEAR(static_cast<double>(at - s.begin()), 662, 80);
  }
}

TEST(SoundCueRender, VolumeOutsideTheRangeRendersAtItsBound) {
  const SoundRecipe& bowl = named("bowl");
  EXPECT_EQ(render(bowl, 0.02f), render(bowl, 0.05f));
  EXPECT_EQ(render(bowl, 3.0f), render(bowl, 1.0f));
  EXPECT_EQ(render(bowl, std::numeric_limits<float>::infinity()), render(bowl, 1.0f));
  // Without this, a synthesiser that ignored the volume altogether would pass the equalities
  // above.
  EXPECT_NE(render(bowl, 0.5f), render(bowl, 1.0f));

  // Not a number: no factor can be had, and the image stays well-formed and silent.
  const Bytes nan = render(bowl, std::numeric_limits<float>::quiet_NaN());
  ASSERT_EQ(nan.size(), 44u + 2u * 63505u);
  EXPECT_EQ(peak(samples_of(nan)), 0);
}

TEST(SoundCueRender, PeaksAreLimitedToNinetyEightPercent) {
  const TonePartial loud{0, 0.2f, 440, 440, 0, 10.0f, 0.005f, false};
  const std::vector<int> s = samples_of(synthesize_cue_wav({&loud, 1}, 0.2f, 1.0f));
  // A gain of 10 goes far past full scale, so the crests sit on the limit: 0.98 × 32767 is
  // 32111.66, rounded to 32112, the same in both directions.
  EXPECT_EQ(*std::max_element(s.begin(), s.end()), 32112);
  EXPECT_EQ(*std::min_element(s.begin(), s.end()), -32112);

  // The named recipes have to keep within the same bound at full volume.
  for (const char* name : {"drop", "bowl", "woodblock", "chime"}) {
    EXPECT_LE(peak(samples_of(render(named(name), 1.0f))), 32112) << name;
  }
}

TEST(SoundCueRender, SilentAfterTheLastPartialEnds) {
  struct Case {
    const char* label;
    const SoundRecipe& recipe;
    std::size_t last_end;  // round(end of the longest partial × 44100)
  } cases[] = {
      {"drop", named("drop"), 10143},
      {"bowl", named("bowl"), 61740},
      {"woodblock", named("woodblock"), 4410},
      {"chime", named("chime"), 36603},
      {"hold", phase_cue_recipe("hold"), 11025},
  };
  for (const auto& c : cases) {
    const std::vector<int> s = samples_of(render(c.recipe, 1.0f));
    // Without room after the last partial, the range below would be empty and the silence check
    // would pass without looking at a sample.
    ASSERT_LT(c.last_end, s.size()) << c.label;
    EXPECT_TRUE(std::all_of(s.begin() + static_cast<std::ptrdiff_t>(c.last_end), s.end(), [](int x) { return x == 0; }))
        << c.label;
    // Rules out a wholly silent render, which would satisfy the other two checks.
    EXPECT_GT(peak(std::vector<int>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(c.last_end))), 0) << c.label;
    // The last milliseconds fade out instead of stopping on a step.
    EXPECT_LE(peak(std::vector<int>(s.begin() + static_cast<std::ptrdiff_t>(c.last_end - 8),
                                    s.begin() + static_cast<std::ptrdiff_t>(c.last_end))),
              1)
        << c.label;
  }
}

TEST(SoundCueRender, TriangleWaveHasTheSamePitchAndAThirdLessEnergy) {
  // 441 Hz gives a period of exactly 100 samples at 44100, which puts the crests on known sample
  // numbers.
  const TonePartial sine_tone{0, 0.3f, 441, 441, 0, 0.5f, 0.01f, false};
  // Copied from the sine tone so that the waveform is the one difference; the energy ratio depends
  // on both having the same gain, envelope and length.
  TonePartial triangle_tone = sine_tone;
  triangle_tone.triangle = true;
  const std::vector<int> sine = samples_of(synthesize_cue_wav({&sine_tone, 1}, 0.3f, 1.0f));
  const std::vector<int> triangle = samples_of(synthesize_cue_wav({&triangle_tone, 1}, 0.3f, 1.0f));

  EXPECT_NEAR(pitch_hz(triangle, 0.01, 0.25), 441, 441 * 0.01);
  double sine_energy = 0;
  double triangle_energy = 0;
  // Both sounds last 0.3 s, so one index serves both. Starting the product with a double keeps the
  // sums out of int, which the squares of thousands of samples would overflow.
  for (std::size_t i = 0; i < sine.size(); ++i) {
    sine_energy += double{1.0} * sine[i] * sine[i];
    triangle_energy += double{1.0} * triangle[i] * triangle[i];
    // Both start at phase 0 and rise: they never have opposite signs.
    ASSERT_GE(sine[i] * triangle[i], 0) << "sample " << i;
  }
  // Mean square of a triangle is 1/3, of a sine 1/2.
  EXPECT_NEAR(triangle_energy / sine_energy, 2.0 / 3.0, 0.02);
  // A period of 100 samples: the triangle peaks a quarter period into each, on sample 1025 for one.
  EXPECT_GT(triangle[1025], triangle[1024]);
  EXPECT_GT(triangle[1025], triangle[1026]);
}

TEST(SoundCueRender, ChimeThirdPartialStartsAtSample7938) {
  const SoundRecipe& chime = named("chime");
  ASSERT_EQ(chime.partials.size(), 3u);
  const std::vector<int> all = samples_of(render(chime, 1.0f));
  // Leaves out the third partial but keeps the total length, so both images match in size and
  // differ only where that partial sounds.
  const std::vector<int> two = samples_of(synthesize_cue_wav(chime.partials.first(2), chime.total_secs, 1.0f));
  ASSERT_EQ(all.size(), two.size());

  std::optional<std::size_t> first_diff;
  std::size_t last_diff = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] != two[i]) {
      if (!first_diff) first_diff = i;
      last_diff = i;
    }
  }
  ASSERT_TRUE(first_diff.has_value());
  // Sample 7938 is the partial's own t = 0, where it adds nothing.
  EXPECT_GT(*first_diff, 7938u);
  // The attack starts from zero, so the first few contributions may round away; 60 samples leave
  // room for that.
  EXPECT_LT(*first_diff, 7938u + 60u);
  // It runs 28665 samples, to 36603, well inside the 37926-sample image.
  EXPECT_LT(last_diff, 7938u + 28665u);
  // The decay can sink below one step of a 16-bit sample before the partial ends, so the last
  // difference may come up to 2000 samples, about 45 ms, early.
  EXPECT_GT(last_diff, 7938u + 28665u - 2000u);
}

TEST(SoundCueRender, PartialsAreCutToTheSound) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* label;
    TonePartial partial;
    bool audible;
  } cases[] = {
      {"starts at the end", {0.1f, 0.05f, 440, 440, 0, 0.5f, 0.01f, false}, false},
      {"starts after the end", {5.0f, 0.05f, 440, 440, 0, 0.5f, 0.01f, false}, false},
      {"longer than the sound", {0, 10.0f, 440, 440, 0, 0.5f, 0.01f, false}, true},
      {"ends just past the end", {0.08f, 0.05f, 440, 440, 0, 0.5f, 0.01f, false}, true},
      {"negative start counts as 0", {-1.0f, 0.05f, 440, 440, 0, 0.5f, 0.01f, false}, true},
      {"start not a number counts as 0", {nan, 0.05f, 440, 440, 0, 0.5f, 0.01f, false}, true},
      {"zero duration: one sample at t = 0", {0, 0, 440, 440, 0, 0.5f, 0.01f, false}, false},
      {"triangle gliding down to 0 Hz", {0, 0.05f, 440, 0, 0.02f, 0.5f, 0.01f, true}, true},
  };
  for (const auto& c : cases) {
    const Bytes wav = synthesize_cue_wav({&c.partial, 1}, 0.1f, 1.0f);
    // The total of 0.1 s alone sets the length, 4410 samples; a partial running past the end is
    // cut and does not extend the image. One starting at 0.08 s begins at sample 3528 and so gets
    // 882 samples.
    ASSERT_EQ(wav.size(), 44u + 2u * 4410u) << c.label;
    EXPECT_EQ(peak(samples_of(wav)) > 0, c.audible) << c.label;
  }
}

// Pointers are compared, so the fallback must be the very recipe that "drop" returns. Null is kept
// for the exact name "mute"; "Mute" counts as an unknown name and plays the drop.
TEST(SoundCueLookup, NamedSoundsAreExactAndCaseSensitive) {
  const SoundRecipe* drop = named_sound_recipe("drop");
  const SoundRecipe* bowl = named_sound_recipe("bowl");
  const SoundRecipe* woodblock = named_sound_recipe("woodblock");
  const SoundRecipe* chime = named_sound_recipe("chime");
  ASSERT_NE(drop, nullptr);
  EXPECT_NE(drop, bowl);
  EXPECT_NE(drop, woodblock);
  EXPECT_NE(drop, chime);
  EXPECT_EQ(drop->total_secs, 0.25f);
  EXPECT_EQ(bowl->total_secs, 1.44f);
  EXPECT_EQ(woodblock->total_secs, 0.12f);
  EXPECT_EQ(chime->total_secs, 0.86f);
  EXPECT_TRUE(woodblock->partials[0].triangle);

  struct Case {
    const char* name;
    const SoundRecipe* expected;
  } cases[] = {
      {"Drop", drop}, {"BOWL", drop}, {"bowl ", drop}, {"", drop}, {"preset", drop}, {"Mute", drop}, {"mute", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(named_sound_recipe(c.name), c.expected) << '"' << c.name << '"';
}

// An id without a cue of its own gives the same object as "focus". "drop" lands there too, because
// the named sounds are not consulted for phase cues.
TEST(SoundCueLookup, PhaseCuesFallBackToTheDefaultCue) {
  const SoundRecipe& fallback = phase_cue_recipe("focus");
  for (const char* id : {"complete", "contract", "hold", "relax"}) {
    EXPECT_NE(&phase_cue_recipe(id), &fallback) << id;
  }
  for (const char* id : {"", "Hold", "drop", "cue"}) {
    EXPECT_EQ(&phase_cue_recipe(id), &fallback) << id;
  }
  const SoundRecipe& complete = phase_cue_recipe("complete");
  ASSERT_EQ(complete.partials.size(), 4u);
  // Written as the product because the comparison is exact, and a literal 0.24f might round
  // differently.
  EXPECT_EQ(complete.partials[3].start_secs, 0.08f * 3);
  EXPECT_EQ(complete.partials[3].start_hz, 1046.5f);
}

TEST(SoundCuePlay, NamedSoundsReachThePlayerUnlessSilent) {
  struct Case {
    const char* name;
    float volume;
    const char* plays;  // null: nothing reaches the player
    // Silence is decided on the volume as given, before it is raised to the lower bound: 0.01
    // plays nothing, while 0.02 plays and is rendered at 0.05.
    float rendered_at;
  } cases[] = {
      {"drop", 0.72f, "drop", 0.72f},
      {"bowl", 1.0f, "bowl", 1.0f},
      {"woodblock", 0.5f, "woodblock", 0.5f},
      {"chime", 0.72f, "chime", 0.72f},
      {"Drop", 0.72f, "drop", 0.72f},
      {"unknown", 0.72f, "drop", 0.72f},
      {"Mute", 0.72f, "drop", 0.72f},
      {"mute", 0.72f, nullptr, 0},
      {"mute", 1.0f, nullptr, 0},
      {"bowl", 0.01f, nullptr, 0},
      {"bowl", 0.0f, nullptr, 0},
      {"bowl", -1.0f, nullptr, 0},
      {"bowl", -std::numeric_limits<float>::infinity(), nullptr, 0},
      {"bowl", 0.02f, "bowl", 0.05f},
      {"bowl", 3.0f, "bowl", 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.volume));
    // A new player for each case, so the count below covers one call.
    platform::FakeSound sound;
    play_sound_cue(sound, c.name, c.volume);
    const auto played = sound.played();
    if (c.plays == nullptr) {
      EXPECT_TRUE(played.empty());
      continue;
    }
    // Guards the index on the next line. The full image is compared, which checks both the chosen
    // recipe and the volume it was rendered at.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], render(named(c.plays), c.rendered_at));
  }
}

TEST(SoundCuePlay, PhaseCuesReachThePlayerUnlessSilent) {
  platform::FakeSound sound;
  // The silent calls go first, so the count of three further down starts from an empty record.
  play_phase_cue(sound, "hold", 0.01f);
  play_phase_cue(sound, "complete", 0.0f);
  EXPECT_TRUE(sound.played().empty());

  play_phase_cue(sound, "hold", 0.72f);
  play_phase_cue(sound, "whatever", 0.72f);
  play_phase_cue(sound, "complete", 2.0f);
  const auto played = sound.played();
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0], render(phase_cue_recipe("hold"), 0.72f));
  EXPECT_EQ(played[1], render(phase_cue_recipe("focus"), 0.72f));
  // The requested 2.0 is rendered at the upper bound of 1.
  EXPECT_EQ(played[2], render(phase_cue_recipe("complete"), 1.0f));
}

// Covers the fake player itself: it drops images no longer than the 44-byte header, so the play
// tests count just those that carry data. One byte more is enough to be recorded, even though it
// is half a sample.
TEST(SoundCuePlay, ImagesWithoutSamplesAreDropped) {
  platform::FakeSound sound;
  sound.play_wav_async({});
  sound.play_wav_async(Bytes(44, 0));
  EXPECT_TRUE(sound.played().empty());
  sound.play_wav_async(Bytes(45, 0));
  EXPECT_EQ(sound.played().size(), 1u);
}

}  // namespace
}  // namespace mv
