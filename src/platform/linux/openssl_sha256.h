// SHA-256 by OpenSSL's libcrypto, which picks the fastest code for the
// processor it runs on (its SHA-extension code where the CPU has it, AVX2
// and BMI2 otherwise): several times libsodium's portable speed. The program
// installs it at start (core/base/sha256.h); libcrypto loads on the first
// hash (lazy_libraries.cpp), so a program that imports nothing never maps it.
#pragma once

#include <memory>

#include "core/base/sha256.h"

namespace mv::platform {

// A fresh hash, or nothing when OpenSSL cannot give one.
std::unique_ptr<Sha256Engine> make_openssl_sha256();

}  // namespace mv::platform
