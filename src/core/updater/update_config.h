// What the program knows about its own releases, fixed at build time: the
// running version (core/base/app_version.h), where release manifests are
// published, and the public key every downloaded package must be signed
// with. Nothing here is ever taken from the settings or from the page.
#pragma once

#include <array>
#include <string_view>

#include "core/base/app_version.h"
#include "core/base/version.h"

namespace mv {

// Release manifests, tried in this order: our own release host first, then
// the code-hosting service's download of the latest release's "latest.json".
inline constexpr std::array<std::string_view, 2> kUpdateEndpoints = {
    "https://releases.morvanith.app/morvanith/latest.json",
    "https://github.com/morvanith/morvanith/releases/latest/download/latest.json",
};

// The release signing key: the base64 text of a minisign public-key file
// (key id A40AEA5C3548492A). Its secret half never enters the repository.
inline constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQTQwQUVBNUMzNTQ4NDkyQQpSV1FxU1VnMVhPb0twRkhQVlZJ"
    "OFllV1JudUhjS3RTQ1ZzY3JSdkIxeFJDT01nTDRkZXJ3V3lZOAo=";

// The manifest's key for the package built for this machine. Releases are
// built for these two only; elsewhere no manifest entry matches, so no
// package built for another processor is ever installed.
#if defined(_WIN32) && (defined(__x86_64__) || defined(_M_X64))
inline constexpr std::string_view kUpdatePlatform = "windows-x86_64";
#elif defined(__linux__) && defined(__x86_64__)
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";
#else
inline constexpr std::string_view kUpdatePlatform = "none";
#endif

}  // namespace mv
