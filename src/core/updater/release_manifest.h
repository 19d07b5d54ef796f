// The release manifest ("latest.json") that the update endpoints publish:
//
//   { "version": "0.2.0", "notes": "...", "pub_date": "2027-01-05T09:30:00Z",
//     "platforms": { "linux-x86_64":   { "url": "https://...", "signature": "..." },
//                    "windows-x86_64": { "url": "https://...", "signature": "..." } } }
//
// "signature" is the whole text of the package's minisign signature file.
// Only "version" and "platforms" are required; other members are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/base/version.h"

namespace mv {

struct ReleasePackage {
  std::string url;  // always https
  std::string signature;
};

struct ReleaseManifest {
  Version version;
  std::string version_text;  // as the manifest wrote it
  std::optional<std::string> notes;
  std::optional<std::string> published_on;  // the publication's date "%Y-%m-%d"
  std::optional<ReleasePackage> package;    // this machine's entry, when there is one
};

// The date of an RFC 3339 time stamp as written ("2027-01-05T23:30:00-08:00"
// is "2027-01-05"), or nothing when the stamp is not one.
std::optional<std::string> rfc3339_date(std::string_view stamp);

// Reads a manifest and picks the package for `platform`. Fails with a text
// that says the manifest is not valid.
Result<ReleaseManifest> parse_release_manifest(std::string_view text, std::string_view platform);

}  // namespace mv
