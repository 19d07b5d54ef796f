// Semantic versions of the program and of releases.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release part, without the "-"
  std::string build;  // build metadata, without the "+"
};

// "1.2.3", "1.2.3-beta.1", "1.2.3-beta.1+exp".
inline std::string version_to_string(const Version& v) {
  std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) s += "-" + v.pre;
  if (!v.build.empty()) s += "+" + v.build;
  return s;
}

}  // namespace mv
