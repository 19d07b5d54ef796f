#include "platform/linux/pulse_sound.h"

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <pulse/sample.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <mutex>
#include <span>
#include <utility>

#include "core/engine/wav_reader.h"

namespace mv::platform {
namespace {

// Pulse's default buffering keeps about two seconds queued, so the end of a
// sound (and the cut of a replaced one) would be heard a second late. A short
// target length keeps both prompt; the cues are short, so underruns cost little.
constexpr pa_usec_t kTargetLatencyUsec = 40'000;
// How much is written between two looks at whether a newer sound arrived.
constexpr pa_usec_t kChunkUsec = 10'000;
constexpr std::uint32_t kServerChooses = std::numeric_limits<std::uint32_t>::max();

// A machine without a sound card is a normal case; ALSA would otherwise print
// its complaints to standard error for every sound.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa_once() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&quiet_alsa); });
}

std::size_t frame_bytes(const PcmWav& wav) { return std::size_t{wav.channels} * (wav.bits_per_sample / 8u); }

std::size_t chunk_bytes(const PcmWav& wav) {
  const std::size_t frames = std::max<std::size_t>(1, std::size_t{wav.sample_rate} * kChunkUsec / 1'000'000);
  return frames * frame_bytes(wav);
}

// Plays through a Pulse server. False when no server takes the stream, so
// the caller can try ALSA; true once the stream was open, whatever happened next.
using Superseded = std::function<bool()>;

bool play_pulse(const PcmWav& wav, const Superseded& superseded) {
  if (wav.channels > PA_CHANNELS_MAX) return false;
  pa_sample_spec spec{};
  spec.format = wav.bits_per_sample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  spec.channels = static_cast<std::uint8_t>(wav.channels);
  spec.rate = wav.sample_rate;
  if (pa_sample_spec_valid(&spec) == 0) return false;

  pa_buffer_attr attr{};
  attr.maxlength = kServerChooses;
  attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatencyUsec, &spec));
  attr.prebuf = kServerChooses;
  attr.minreq = kServerChooses;
  attr.fragsize = kServerChooses;

  int error = 0;
  pa_simple* stream =
      pa_simple_new(nullptr, "Morvanith", PA_STREAM_PLAYBACK, nullptr, "reminder sound", &spec, nullptr, &attr, &error);
  if (stream == nullptr) return false;

  const std::size_t chunk = chunk_bytes(wav);
  bool cut = false;
  for (std::size_t at = 0; at < wav.frames.size(); at += chunk) {
    if (superseded()) {
      cut = true;
      break;
    }
    const std::size_t len = std::min(chunk, wav.frames.size() - at);
    // A server that goes away mid-sound ends this sound; the next one tries again.
    if (pa_simple_write(stream, wav.frames.data() + at, len, &error) < 0) {
      cut = true;
      break;
    }
  }
  if (cut) {
    pa_simple_flush(stream, &error);
  } else {
    pa_simple_drain(stream, &error);
  }
  pa_simple_free(stream);
  return true;
}

void play_alsa(const PcmWav& wav, const Superseded& superseded) {
  silence_alsa_once();
  snd_pcm_t* pcm = nullptr;
  // Opened non-blocking so a device held by someone else fails at once
  // instead of parking the player; writes block as usual afterwards.
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
  const snd_pcm_format_t format = wav.bits_per_sample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  if (snd_pcm_nonblock(pcm, 0) < 0 ||
      snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, wav.channels, wav.sample_rate, 1,
                         static_cast<unsigned int>(kTargetLatencyUsec)) < 0) {
    snd_pcm_close(pcm);
    return;
  }

  const std::size_t frame = frame_bytes(wav);
  const std::size_t chunk_frames = chunk_bytes(wav) / frame;
  const std::size_t total_frames = wav.frames.size() / frame;
  bool cut = false;
  std::size_t done = 0;
  while (done < total_frames) {
    if (superseded()) {
      cut = true;
      break;
    }
    const std::size_t want = std::min(chunk_frames, total_frames - done);
    const snd_pcm_sframes_t wrote = snd_pcm_writei(pcm, wav.frames.data() + done * frame, want);
    if (wrote < 0) {
      if (snd_pcm_recover(pcm, static_cast<int>(wrote), 1) < 0) {
        cut = true;
        break;
      }
      continue;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (cut) {
    snd_pcm_drop(pcm);
  } else {
    snd_pcm_drain(pcm);
  }
  snd_pcm_close(pcm);
}

}  // namespace

void play_on_system_device(const PcmWav& wav, const std::function<bool()>& superseded) {
  if (!play_pulse(wav, superseded)) play_alsa(wav, superseded);
}

PulseSound::PulseSound() : PulseSound(&play_on_system_device) {}

PulseSound::PulseSound(Device device) : device_(std::move(device)), thread_([this] { run(); }) {}

PulseSound::~PulseSound() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PulseSound::play(std::vector<std::uint8_t> image) {
  auto kept = std::make_shared<const std::vector<std::uint8_t>>(std::move(image));
  Image released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released = std::exchange(kept_, std::move(kept));
    ++generation_;
  }
  wake_.notify_one();
  // The replaced image is let go here, outside the lock; if it is still
  // sounding, the player thread holds its own reference until it has stopped.
}

bool PulseSound::superseded(std::uint64_t generation) {
  std::lock_guard<std::mutex> lock(mutex_);
  return quit_ || generation_ != generation;
}

void PulseSound::run() {
  pthread_setname_np(pthread_self(), "morvanith-sound");
  std::uint64_t seen = 0;
  for (;;) {
    Image image;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      image = kept_;
    }
    const std::optional<PcmWav> wav = read_pcm_wav(*image);
    if (!wav) continue;
    device_(*wav, [this, seen] { return superseded(seen); });
  }
}

}  // namespace mv::platform
