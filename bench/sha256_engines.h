// The SHA-256 engines a benchmark can compare: libsodium's built-in one and,
// where the Linux backend is built, OpenSSL's, which the program installs.
#pragma once

#include <benchmark/benchmark.h>

#include <iterator>

#include "core/base/sha256.h"
#ifdef MV_BENCH_OPENSSL
#include "platform/linux/openssl_sha256.h"
#endif

namespace mv::bench {

struct BenchEngine {
  const char* name;
  Sha256EngineFactory factory;
};

inline constexpr BenchEngine kBenchEngines[] = {
    {"libsodium", builtin_sha256_engine},
#ifdef MV_BENCH_OPENSSL
    {"openssl", platform::make_openssl_sha256},
#endif
};

// One run per engine, its index as the argument and its name as the label.
inline void per_engine(benchmark::internal::Benchmark* b) {
  for (long i = 0; i < static_cast<long>(std::size(kBenchEngines)); ++i) b->Arg(i);
}

}  // namespace mv::bench
