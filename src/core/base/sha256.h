// SHA-256 over data that arrives in pieces, so a large file is hashed while it
// is copied rather than read twice.
//
// The work is done by an engine. The built-in one is libsodium's (libgcrypt's
// on Windows), which the release signatures need anyway: portable, but a few times slower than a
// library with code for each processor (SHA extensions, AVX2). A platform may
// install such an engine at start; the Linux program installs OpenSSL's,
// which it loads only when the first hash is asked for, so a program that
// never imports media never maps it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mv {

using Sha256Digest = std::array<std::uint8_t, 32>;

// One hash in progress.
class Sha256Engine {
 public:
  virtual ~Sha256Engine() = default;
  virtual void update(std::string_view bytes) = 0;
  virtual Sha256Digest finish() = 0;
};

// Makes a fresh engine, or nothing when it cannot (the built-in one serves
// that hash instead).
using Sha256EngineFactory = std::unique_ptr<Sha256Engine> (*)();

std::unique_ptr<Sha256Engine> builtin_sha256_engine();

// The engine of every Sha256 made from now on; nullptr restores the built-in
// one. Meant for the start of the program, before anything hashes.
void use_sha256_engine(Sha256EngineFactory factory);

class Sha256 {
 public:
  Sha256();
  explicit Sha256(Sha256EngineFactory factory);
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything fed so far; the object is spent afterwards.
  Sha256Digest finish();

 private:
  std::unique_ptr<Sha256Engine> engine_;
};

// 64 lower-case hex digits.
std::string sha256_hex(const Sha256Digest& digest);
std::string sha256_hex(std::string_view bytes);

// Lower-case hex of any bytes.
std::string to_hex(const std::uint8_t* bytes, std::size_t count);

}  // namespace mv
