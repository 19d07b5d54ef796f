/*
 * Parses version text by cutting off build metadata, then the pre-release, and reading what
 * remains as three numbers. Comparison splits the stored pre-release text again and walks both
 * lists together. It relies on the parser having refused leading zeros, since numeric identifiers
 * are compared as text and never converted.
 */
#include "core/base/semver.h"

#include <charconv>
#include <string>
#include <vector>

namespace mv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return !s.empty();
}

// Empty parts are kept, and empty text gives one empty part, so "1..2" and a bare trailing "-" or
// "+" are refused by the callers' checks.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool read_number(std::string_view s, std::uint64_t& out) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  // A number too large for 64 bits fails here through ec.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Dot-separated non-empty identifiers; numeric pre-release identifiers
// carry no leading zero.
bool valid_identifiers(std::string_view s, bool numeric_rule) {
  for (std::string_view id : split_dots(s)) {
    if (id.empty()) return false;
    for (char c : id) {
      if (!is_ident_char(c)) return false;
    }
    if (numeric_rule && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
  }
  return true;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool na = all_digits(a);
  const bool nb = all_digits(b);
  if (na && nb) {
    // Without leading zeros, the longer number is the larger one.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // Digits of equal length sort as text just as they do as numbers, so identifiers of any length
    // compare without overflow.
    return a.compare(b) <=> 0;
  }
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  auto bad = [&] { return make_error("invalid version \"" + std::string(text) + "\""); };
  std::string_view rest = text;
  Version v;

  std::string_view build;
  // Build metadata goes first because it may contain hyphens: in "1.2.3+a-b" the "-" starts no
  // pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    if (!valid_identifiers(build, false)) return bad();
  }
  std::string_view pre;
  // The first hyphen is the separator; later ones belong to the pre-release, as in "1.0.0-x-y".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    if (!valid_identifiers(pre, true)) return bad();
  }
  auto core = split_dots(rest);
  if (core.size() != 3) return bad();
  if (!read_number(core[0], v.major) || !read_number(core[1], v.minor) || !read_number(core[2], v.patch)) {
    return bad();
  }
  v.pre = std::string(pre);
  v.build = std::string(build);
  return v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.pre.empty() || b.pre.empty()) {
    if (a.pre.empty() && b.pre.empty()) return std::strong_ordering::equal;
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  auto ia = split_dots(a.pre);
  auto ib = split_dots(b.pre);
  // The first difference decides: "beta.2" comes before "beta.11" because 2 has fewer digits than
  // 11.
  for (std::size_t i = 0; i < ia.size() && i < ib.size(); ++i) {
    if (auto c = compare_identifier(ia[i], ib[i]); c != 0) return c;
  }
  return ia.size() <=> ib.size();
}

}  // namespace mv
