#include "platform/linux/sound_child.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "platform/linux/self_spawn.h"
#include "platform/linux/web_host_protocol.h"

namespace mv::platform {

namespace {

using webhost::json;

// How often the player thread looks for a newer sound while one plays.
constexpr int kPollMs = 10;
// Far above any cue (a minute of 16-bit stereo at 48 kHz is 11 MB).
constexpr std::size_t kMaxSoundBytes = 64u << 20;

// True once the sound process has ended (or closed its end).
bool ended(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  int n = ::poll(&p, 1, timeout_ms);
  return n > 0 || (n < 0 && errno != EINTR);
}

}  // namespace

PulseSound::Device child_sound_device(std::string executable) {
  return [executable = std::move(executable)](const PcmWav& wav, const std::function<bool()>& superseded) {
    auto spawned = spawn_helper(executable, kSoundChildFlag, false);
    if (!spawned) {
      std::fprintf(stderr, "[Morvanith] failed to start the sound process: %s\n", spawned.error().c_str());
      play_on_system_device(wav, superseded);
      return;
    }
    ShortLivedHelper child(*spawned);
    json message = {{"t", "play"},
                    {"channels", std::uint64_t{wav.channels}},
                    {"rate", std::uint64_t{wav.sample_rate}},
                    {"bits", std::uint64_t{wav.bits_per_sample}}};
    auto frame = webhost::encode_frame(
        message, std::string_view(reinterpret_cast<const char*>(wav.frames.data()), wav.frames.size()));
    // A process that is already gone shows as ended below.
    if (frame) (void)send_all(child.fd(), *frame);
    while (!ended(child.fd(), kPollMs)) {
      if (superseded()) return;  // cut off by ending the process
    }
  };
}

int run_sound_child(int fd) {
  // Only the program that started this process may have it play anything.
  auto request = start_short_lived_helper(fd, "morvanith-sound", kMaxSoundBytes + 4096);
  if (!request) return 2;
  auto type = webhost::string_field(request->message, "t");
  auto channels = webhost::uint_field(request->message, "channels");
  auto rate = webhost::uint_field(request->message, "rate");
  auto bits = webhost::uint_field(request->message, "bits");
  if (!type || *type != "play" || !channels || !rate || !bits) return 2;
  PcmWav wav;
  wav.channels = static_cast<std::uint16_t>(*channels);
  wav.sample_rate = static_cast<std::uint32_t>(*rate);
  wav.bits_per_sample = static_cast<std::uint16_t>(*bits);
  const std::string& bytes = request->blob;
  wav.frames = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const std::size_t frame_size = std::size_t{wav.channels} * (wav.bits_per_sample / 8u);
  if (*channels == 0 || *channels > 32 || (*bits != 8 && *bits != 16) || *rate == 0 || *rate > 384000 ||
      bytes.empty() || bytes.size() % frame_size != 0) {
    return 2;
  }
  // The program closes its end (or goes) when a newer sound comes.
  play_on_system_device(wav, [fd] { return ended(fd, 0); });
  return 0;
}

}  // namespace mv::platform
