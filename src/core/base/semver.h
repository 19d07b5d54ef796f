// Reading and ordering semantic versions ("1.2.3", "1.2.3-beta.2+build.7"),
// the way releases are compared with the running program.
#pragma once

#include <compare>
#include <string_view>

#include "core/base/result.h"
#include "core/base/version.h"

namespace mv {

// Strict semantic-version text: three numbers without leading zeros, an
// optional pre-release and optional build metadata.
Result<Version> parse_version(std::string_view text);

// Precedence: numbers first; a pre-release comes before its release; its
// identifiers compare one by one (numeric ones as numbers and below
// alphanumeric ones, which compare as ASCII), a shorter list first when all
// else is equal. Build metadata never counts.
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace mv
