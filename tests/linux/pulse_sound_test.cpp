// The Linux player: one sound at a time, the newest cutting off the one
// playing, and never holding up or bringing down the program, with or without
// a sound server or device (test machines usually have neither).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/engine/sound_cues.h"
#include "core/engine/wav_reader.h"
#include "platform/linux/pulse_sound.h"
#include "platform/linux/sound_child.h"
#include "support/child_process.h"

namespace mv::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes named_cue(const char* name) {
  const SoundRecipe& r = *named_sound_recipe(name);
  return synthesize_cue_wav(r.partials, r.total_secs, 0.72f);
}

Bytes frames_of(const Bytes& wav) { return Bytes(wav.begin() + 44, wav.end()); }

// Stands in for the sound card: notes what it was given and, for images
// marked as long, keeps "playing" until it is told it was superseded.
class RecordingDevice {
 public:
  explicit RecordingDevice(std::size_t long_image_bytes) : long_bytes_(long_image_bytes) {}

  PulseSound::Device device() {
    return [this](const PcmWav& wav, const std::function<bool()>& superseded) {
      const std::string name = std::to_string(wav.frames.size());
      note("start " + name);
      if (wav.frames.size() == long_bytes_) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!superseded() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        // The replaced image must still be readable here.
        std::lock_guard<std::mutex> lock(mutex_);
        last_long_frames_.assign(wav.frames.begin(), wav.frames.end());
        events_.push_back("cut " + name);
        changed_.notify_all();
        return;
      }
      note("end " + name);
    };
  }

  // Waits (bounded, so a fault fails instead of hanging) for an event.
  bool saw(const std::string& event) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::find(events_.begin(), events_.end(), event) != events_.end();
    });
  }

  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  Bytes last_long_frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_long_frames_;
  }

 private:
  void note(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }

  std::size_t long_bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  Bytes last_long_frames_;
};

TEST(SoundPlayerThread, NewSoundCutsOffThePlayingOne) {
  const Bytes bowl = named_cue("bowl");
  const Bytes drop = named_cue("drop");
  const std::string b = std::to_string(bowl.size() - 44);
  const std::string d = std::to_string(drop.size() - 44);
  RecordingDevice rec(bowl.size() - 44);
  {
    PulseSound player(rec.device());
    player.play_wav_async(bowl);
    ASSERT_TRUE(rec.saw("start " + b));
    player.play_wav_async(drop);
    ASSERT_TRUE(rec.saw("end " + d));
  }
  EXPECT_EQ(rec.events(), (std::vector<std::string>{"start " + b, "cut " + b, "start " + d, "end " + d}));
  EXPECT_EQ(rec.last_long_frames(), frames_of(bowl));
}

TEST(SoundPlayerThread, DestroyingThePlayerStopsTheSound) {
  const Bytes bowl = named_cue("bowl");
  const std::string b = std::to_string(bowl.size() - 44);
  RecordingDevice rec(bowl.size() - 44);
  {
    PulseSound player(rec.device());
    player.play_wav_async(bowl);
    ASSERT_TRUE(rec.saw("start " + b));
  }
  EXPECT_EQ(rec.events(), (std::vector<std::string>{"start " + b, "cut " + b}));
}

TEST(SoundPulsePlayer, LivesAndDiesQuietlyWithWhateverDeviceThereIs) {
  { PulseSound idle; }
  {
    PulseSound player;
    player.play_wav_async(named_cue("bowl"));
  }
  {
    PulseSound player;
    for (int i = 0; i < 20; ++i) player.play_wav_async(named_cue(i % 2 == 0 ? "drop" : "woodblock"));
    player.play_wav_async(Bytes(200, 0xAB));
    player.play_wav_async(named_cue("chime"));
  }
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// In this process, and in a sound process of its own as the program plays.
TEST(SoundPulsePlayer, FallsBackToAlsaWhenPulseRefuses) {
  const fs::path dir = fs::temp_directory_path() / ("mv-sound-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "out.raw";
  // ALSA's file plugin over its null device: whatever is played lands in a file.
  {
    std::ofstream conf(dir / "asound.conf");
    conf << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" << out.string()
         << "\"\n  format \"raw\"\n}\n";
  }
  const Bytes hold = [] {
    const SoundRecipe& r = phase_cue_recipe("hold");
    return synthesize_cue_wav(r.partials, r.total_secs, 0.72f);
  }();
  struct Case {
    const char* name;
    std::function<std::unique_ptr<PulseSound>()> player;
  } cases[] = {
      {"in this process", [] { return std::make_unique<PulseSound>(); }},
      {"in a sound process", [] { return std::make_unique<PulseSound>(child_sound_device(MV_HELPER_CHILD)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(out, ec);
    {
      ScopedEnv no_pulse("PULSE_SERVER", "unix:" + (dir / "no-such-socket").string());
      ScopedEnv alsa_conf("ALSA_CONFIG_PATH", (dir / "asound.conf").string());
      auto player = c.player();
      player->play_wav_async(hold);
      // The file is complete once the device is closed; wait for it (bounded).
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while ((!fs::exists(out, ec) || fs::file_size(out, ec) < hold.size() - 44) &&
             std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    std::ifstream in(out, std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, frames_of(hold));
    EXPECT_TRUE(test::children_named("morvanith-sound").empty());
  }
  fs::remove_all(dir);
}

// The sound process never holds up the player: one that never ends is ended
// by the next sound and by the player's end, one that dies at once is just
// a sound not heard. Stand-ins by name ("sound-stub") for the real one.
TEST(SoundChildProcess, ANewerSoundOrTheEndEndsItAndOneThatDiesIsNoHang) {
  const fs::path dir = fs::temp_directory_path() / ("mv-sound-child-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto script = [&](const char* name, const char* body) {
    const fs::path path = dir / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  };
  const std::string forever = script("sound-stub", "exec sleep 60");
  const std::string dies = script("dies", "exit 3");
  auto wait_for_children = [](std::size_t n) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (test::children_named("sleep").size() != n && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return test::children_named("sleep").size();
  };
  {
    auto player = std::make_unique<PulseSound>(child_sound_device(forever));
    player->play_wav_async(named_cue("bowl"));
    ASSERT_EQ(wait_for_children(1), 1u);
    const pid_t first = test::children_named("sleep").front();
    player->play_wav_async(named_cue("drop"));
    // The first is ended and reaped; the second plays.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<pid_t> now;
    while (std::chrono::steady_clock::now() < give_up) {
      now = test::children_named("sleep");
      if (now.size() == 1 && now.front() != first) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now.front(), first);
    const auto ending = std::chrono::steady_clock::now();
    player.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(2));
    EXPECT_TRUE(test::children_named("sleep").empty());
  }
  {
    PulseSound player(child_sound_device(dies));
    for (int i = 0; i < 3; ++i) player.play_wav_async(named_cue("drop"));
  }
  EXPECT_TRUE(test::children_named("dies").empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mv::platform
