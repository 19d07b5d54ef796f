// Importing a large video hashes and copies every byte under the caller's
// command, and a seeking video asks for one range after another; these two
// paths bound how long an import keeps the page waiting and how quickly a
// seek can start playing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/media/media_folder.h"
#include "core/media/media_import.h"
#include "core/media/media_request.h"
#include "sha256_engines.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kVideoBytes = 50ull * 1024 * 1024;
constexpr std::uint64_t kRangeBytes = 1024 * 1024;

// A 50 MiB WebM-headed file of random bytes, made once per process.
struct Fixture {
  fs::path root;
  fs::path source;
  fs::path data;
  Fixture() {
    char tmpl[] = "/tmp/mv-media-bench-XXXXXX";
    root = ::mkdtemp(tmpl);
    source = root / "clip.webm";
    data = root / "data";
    std::mt19937_64 rng(42);
    std::vector<std::uint64_t> block(1 << 16);
    std::ofstream out(source, std::ios::binary);
    out.write("\x1A\x45\xDF\xA3", 4);
    for (std::uint64_t written = 4; written < kVideoBytes;) {
      for (auto& w : block) w = rng();
      const std::uint64_t n = std::min<std::uint64_t>(block.size() * 8, kVideoBytes - written);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
      written += n;
    }
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// With each SHA-256 engine: the program's (OpenSSL) against the built-in one.
void BM_ImportPath50MiB(benchmark::State& state) {
  Fixture& f = fixture();
  const bench::BenchEngine& engine = bench::kBenchEngines[static_cast<std::size_t>(state.range(0))];
  use_sha256_engine(engine.factory);
  for (auto _ : state) {
    auto asset = import_user_media_path(f.data, f.source.string(), "en");
    if (!asset.ok()) {
      state.SkipWithError(asset.error().c_str());
      break;
    }
    state.PauseTiming();
    // Each round stores the file anew rather than finding it stored.
    fs::remove(f.data / "media" / *asset->local_rel_path);
    state.ResumeTiming();
  }
  use_sha256_engine(nullptr);
  state.SetLabel(engine.name);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kVideoBytes));
}
BENCHMARK(BM_ImportPath50MiB)->Apply(bench::per_engine)->Unit(benchmark::kMillisecond)->UseRealTime();

struct StoredVideo {
  fs::path media;
  std::string name;
};

StoredVideo stored_video() {
  Fixture& f = fixture();
  static StoredVideo v = [&] {
    auto asset = import_user_media_path(f.data, f.source.string(), "en");
    return StoredVideo{media_dir(f.data), asset.ok() ? asset->local_rel_path->substr(5) : std::string()};
  }();
  return v;
}

platform::SchemeRequest range_request(const std::string& name, std::uint64_t start) {
  platform::SchemeRequest r;
  r.method = "GET";
  r.uri = "mvmedia://localhost/user%2F" + name;
  r.headers["range"] = "bytes=" + std::to_string(start) + "-" + std::to_string(start + kRangeBytes - 1);
  return r;
}

// The handler's answer to a 1 MiB range: resolving, checking and naming the
// file range the host streams.
void BM_RangeAnswer1MiB(benchmark::State& state) {
  const StoredVideo v = stored_video();
  const platform::SchemeRequest req = range_request(v.name, 20 * kRangeBytes);
  for (auto _ : state) {
    platform::SchemeResponse r = handle_media_request(v.media, req);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RangeAnswer1MiB)->Unit(benchmark::kMicrosecond);

// The same answer with its bytes read the way the loopback server sends
// them: 64 KiB pieces from the opened file (page cache warm, as for a video
// being watched).
void BM_RangeAnswer1MiBWithBytes(benchmark::State& state) {
  const StoredVideo v = stored_video();
  const platform::SchemeRequest req = range_request(v.name, 20 * kRangeBytes);
  std::vector<char> piece(65536);
  for (auto _ : state) {
    platform::SchemeResponse r = handle_media_request(v.media, req);
    const int fd = ::open(r.file->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::uint64_t offset = r.file_offset;
    std::uint64_t left = r.file_length;
    while (left > 0) {
      const ssize_t n = ::pread(fd, piece.data(), std::min<std::uint64_t>(piece.size(), left),
                                static_cast<off_t>(offset));
      if (n <= 0) break;
      offset += static_cast<std::uint64_t>(n);
      left -= static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(left);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRangeBytes));
}
BENCHMARK(BM_RangeAnswer1MiBWithBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mv
