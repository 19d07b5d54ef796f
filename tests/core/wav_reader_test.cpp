// Reading the PCM content of a WAV image before it goes to a device.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/sound_cues.h"
#include "core/engine/wav_reader.h"

namespace mv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, the byte order RIFF uses: 0x1234 is appended as 0x34, 0x12. The casts drop the
// higher bits.
void put_u16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(Bytes& b, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

struct Chunk {
  Chunk(std::string i, Bytes b, std::optional<std::uint32_t> d = std::nullopt)
      : id(std::move(i)), body(std::move(b)), declared(d) {}
  std::string id;
  Bytes body;
  std::optional<std::uint32_t> declared;  // a size field that lies about the body
};

// Builds an image in memory: a 12-byte header, then each chunk as id, 32-bit size and body. The
// RIFF size field stays zero, so the accepted cases also require a reader that does not depend on
// it.
Bytes riff(const std::vector<Chunk>& chunks, const std::string& form = "WAVE") {
  Bytes b{'R', 'I', 'F', 'F', 0, 0, 0, 0};
  for (char ch : form) b.push_back(static_cast<std::uint8_t>(ch));
  for (const Chunk& c : chunks) {
    for (char ch : c.id) b.push_back(static_cast<std::uint8_t>(ch));
    // The declared size replaces the real one only in the header; the body is still written whole,
    // so the two can disagree.
    put_u32(b, c.declared.value_or(static_cast<std::uint32_t>(c.body.size())));
    // No pad byte is added after an odd body. A case that needs one puts it in the body and
    // declares the shorter size, as the LIST chunk does with four bytes declared as 3.
    b.insert(b.end(), c.body.begin(), c.body.end());
  }
  return b;
}

// Gives the 16-byte body of a fmt chunk. Unless a case overrides it, the block alignment is
// derived: 2 channels of 8 bits give 2 bytes a frame, and at 22050 Hz a byte rate of 44100.
Bytes fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
          std::optional<std::uint16_t> align = std::nullopt) {
  Bytes b;
  put_u16(b, tag);
  put_u16(b, channels);
  put_u32(b, rate);
  put_u32(b, rate * channels * bits / 8);
  put_u16(b, align.value_or(static_cast<std::uint16_t>(channels * bits / 8)));
  put_u16(b, bits);
  return b;
}

TEST(SoundWavReader, ReadsTheSynthesisedImage) {
  const SoundRecipe& hold = phase_cue_recipe("hold");
  const Bytes wav = synthesize_cue_wav(hold.partials, hold.total_secs, 0.72f);
  const auto pcm = read_pcm_wav(wav);
  ASSERT_TRUE(pcm.has_value());
  EXPECT_EQ(pcm->channels, 1);
  EXPECT_EQ(pcm->sample_rate, 44100u);
  EXPECT_EQ(pcm->bits_per_sample, 16);
  // The frames are a view into the image, not a copy, so the image must outlive the result. They
  // begin after the 12-byte RIFF header, the 8 + 16 bytes of the fmt chunk and the 8-byte data
  // header: 44.
  EXPECT_EQ(pcm->frames.data(), wav.data() + 44);
  EXPECT_EQ(pcm->frames.size(), 2u * 11907u);
}

TEST(SoundWavReader, AcceptsOrRefusesImages) {
  // Two whole frames, whether read as 16-bit mono or as 8-bit stereo.
  const Bytes four(4, 0x11);
  struct Case {
    const char* label;
    Bytes image;
    std::size_t frame_bytes;  // 0: refused
  } cases[] = {
      {"empty", {}, 0},
      {"header only", riff({}), 0},
      {"not WAVE", riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", four}}, "AVI "), 0},
      {"not RIFF", [&] { Bytes b = riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", four}}); b[0] = 'X'; return b; }(), 0},
      {"16-bit mono", riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", four}}), 4},
      {"8-bit stereo", riff({{"fmt ", fmt(1, 2, 22050, 8)}, {"data", four}}), 4},
      {"fmt with extra bytes", riff({{"fmt ", [] { Bytes f = fmt(1, 1, 8000, 16); f.push_back(0); f.push_back(0); return f; }()}, {"data", four}}), 4},
      {"odd chunk before fmt, padded", riff({{"LIST", {1, 2, 3, 0}, 3}, {"fmt ", fmt(1, 1, 8000, 16)}, {"data", four}}), 4},
      {"trailing half frame dropped", riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", {1, 2, 3}}}), 2},
      {"data longer than the image", riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", four, 0xFFFFFFFF}}), 4},
      {"float samples", riff({{"fmt ", fmt(3, 1, 8000, 32)}, {"data", four}}), 0},
      {"24-bit", riff({{"fmt ", fmt(1, 1, 8000, 24)}, {"data", Bytes(6, 0)}}), 0},
      {"no channels", riff({{"fmt ", fmt(1, 0, 8000, 16)}, {"data", four}}), 0},
      {"rate 0", riff({{"fmt ", fmt(1, 1, 0, 16)}, {"data", four}}), 0},
      {"block alignment disagrees", riff({{"fmt ", fmt(1, 2, 8000, 16, 2)}, {"data", four}}), 0},
      {"short fmt", riff({{"fmt ", Bytes(14, 1)}, {"data", four}}), 0},
      {"fmt claims more than is there", riff({{"fmt ", Bytes(8, 1), 16}}), 0},
      {"data before fmt", riff({{"data", four}, {"fmt ", fmt(1, 1, 8000, 16)}}), 0},
      {"no data", riff({{"fmt ", fmt(1, 1, 8000, 16)}}), 0},
      {"empty data", riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", {}}}), 0},
      {"chunk runs past the end", riff({{"fmt ", fmt(1, 1, 8000, 16)}, {"junk", four, 1000}, {"data", four}}), 0},
      {"cut inside a chunk header", [&] { Bytes b = riff({{"fmt ", fmt(1, 1, 8000, 16)}}); b.push_back('d'); return b; }(), 0},
  };
  for (const auto& c : cases) {
    const auto pcm = read_pcm_wav(c.image);
    // Zero can stand for refusal because an image whose data chunk is empty is expected to be
    // refused too, never accepted with no frames.
    if (c.frame_bytes == 0) {
      EXPECT_FALSE(pcm.has_value()) << c.label;
      continue;
    }
    ASSERT_TRUE(pcm.has_value()) << c.label;
    EXPECT_EQ(pcm->frames.size(), c.frame_bytes) << c.label;
    // With the next check, this keeps the view inside the image even when the data chunk declares
    // 0xFFFFFFFF bytes and only four follow.
    EXPECT_GE(pcm->frames.data(), c.image.data()) << c.label;
    EXPECT_LE(pcm->frames.data() + pcm->frames.size(), c.image.data() + c.image.size()) << c.label;
  }
}

}  // namespace
}  // namespace mv
