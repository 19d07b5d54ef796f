/*
 * Reads the JSON manifest of a release and picks out the package for one platform.
 * parse_release_manifest goes from strict parsing to the fields, the date and the platform's
 * entry, then checks the version and the package address; the first failure ends it, and its
 * errors share one lead. rfc3339_date checks a complete time stamp by character position and
 * returns only its date part.
 */
#include "core/updater/release_manifest.h"

#include <array>

#include "core/base/json_read.h"
#include "core/base/semver.h"

namespace mv {

namespace {

// Reads exactly count digits, without sign or spaces, and fails if they would run past the end of
// s. The callers ask for at most four, so out cannot overflow.
bool digits(std::string_view s, std::size_t from, std::size_t count, int& out) {
  out = 0;
  if (from + count > s.size()) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 and 2024 are leap years, 1900 is not. The month must already be known to lie in 1 to 12,
  // as it indexes the table; the caller tests that first in the same condition.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

constexpr std::array<std::string_view, 4> kManifestFields = {"version", "notes", "pub_date", "platforms"};
constexpr std::array<std::string_view, 2> kPackageFields = {"url", "signature"};

}  // namespace

std::optional<std::string> rfc3339_date(std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test must stand before the first direct index: 19 characters cover
  // "2024-05-01T23:30:00", so every fixed position up to 18 exists.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, hour) || s[13] != ':' ||
      !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  // A leap second (60) is a valid stamp.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 60) {
    return std::nullopt;
  }
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    std::size_t start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // A dot needs at least one digit after it.
    if (i == start) return std::nullopt;
  }
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int oh = 0, om = 0;
    if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    // Skips sign, hours, colon and minutes: with "+02:00" at 19, i becomes 25, which must be the
    // end of the text.
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // The date stays as written, with no conversion between zones: "2024-05-01T23:30:00-05:00" gives
  // "2024-05-01", although it is already May 2 in UTC.
  return std::string(s.substr(0, 10));
}

Result<ReleaseManifest> parse_release_manifest(std::string_view text, std::string_view platform) {
  auto invalid = [](const std::string& why) { return make_error("the release manifest is not valid: " + why); };
  auto doc = json::parse_strict(text);
  if (!doc) return invalid(doc.error());
  if (!doc->is_object()) return invalid("expected an object");

  ReleaseManifest m;
  try {
    json::Fields f(*doc, kManifestFields, "release manifest");
    m.version_text = f.required<std::string>("version");
    m.notes = f.optional<std::string>("notes");
    if (auto stamp = f.optional<std::string>("pub_date")) {
      m.published_on = rfc3339_date(*stamp);
      if (!m.published_on) return invalid("pub_date \"" + *stamp + "\" is not an RFC 3339 time");
    }
    const json::Value* platforms = f.get("platforms");
    if (!platforms) return invalid("missing field `platforms`");
    if (!platforms->is_object()) return invalid("`platforms` is not an object");
    // A platform without an entry is no error: package stays empty and the rest of the manifest is
    // still returned. Entries of other platforms are not examined here.
    if (const json::Value* entry = platforms->find(platform)) {
      if (!entry->is_object()) return invalid("the entry for " + std::string(platform) + " is not an object");
      json::Fields p(*entry, kPackageFields, "release package");
      m.package = ReleasePackage{p.required<std::string>("url"), p.required<std::string>("signature")};
    }
  } catch (const json::ReadError& e) {
    return invalid(e.what());
  }

  auto version = parse_version(m.version_text);
  if (!version) return invalid(version.error());
  m.version = std::move(version).value();
  // rfind with position 0 can match only at the start, so this is a prefix test; it is
  // case-sensitive.
  if (m.package && m.package->url.rfind("https://", 0) != 0) {
    return invalid("the package address of " + std::string(platform) + " is not https");
  }
  return m;
}

}  // namespace mv
