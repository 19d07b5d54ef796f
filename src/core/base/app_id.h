// The program's reverse-domain identifier. It names the per-user data folder,
// the runtime folder of the single-instance guard and the start-at-login entry.
#pragma once

namespace mv {

inline constexpr const char* kAppIdentifier = "io.morvanith.app";

}  // namespace mv
