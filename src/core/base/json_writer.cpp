/*
 * Builds JSON text by appending to a string the caller owns. Each value goes through before_value,
 * which writes the comma and line break the innermost open container needs; for an object member,
 * key does that instead and sets after_key_ so the value stays on the key's line. levels_ has one
 * entry per open container and sets the indent depth, so closes must match opens and keys belong
 * inside an open object. Floats and strings are formatted by free functions that need no writer.
 */
#include "core/base/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace mv::json {

namespace {

// Lays out the shortest digits of a float: plain decimal for moderate
// magnitudes (always with a fraction, "1.0"), otherwise "1e-7" / "1.5e30".
template <typename F>
std::string format_shortest(F f, int max_plain_exp, int min_plain_exp) {
  if (!std::isfinite(f)) return "null";
  if (f == 0) return std::signbit(f) ? "-0.0" : "0.0";
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back to the same value, so
  // only their layout is left to decide.
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exp10 = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;  // 10^(kk-1) <= |f| < 10^kk
  const int k = kk - length;
  // All digits stand before the point: 1500 has digits "15" and kk 4, so k is 2 and the text is
  // "1500.0".
  if (k >= 0 && kk <= max_plain_exp) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= max_plain_exp) {
    // The point falls inside the digits: 12.5 has digits "125" and kk 2, giving "12.5".
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > min_plain_exp && kk <= 0) {
    // Zeros fill the gap after the point: 0.00125 has kk -2, so two zeros precede "125".
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

}  // namespace

// The limits apply to kk, one more than the exponent: plain form runs from 1e-6 to below 1e13
// here, and from 1e-5 to below 1e16 for doubles.
std::string format_float32(float f) { return format_shortest(f, 13, -6); }
std::string format_float64(double d) { return format_shortest(d, 16, -5); }

void append_escaped(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  // Copy runs of plain characters at once; most texts have nothing to escape.
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole; as a signed char they
    // would be negative and look like control characters.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

void Writer::newline_indent() {
  out_.push_back('\n');
  out_.append(levels_.size() * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value has no container, hence no separator.
  if (levels_.empty()) return;
  Level& top = levels_.back();
  if (!top.empty) out_.push_back(',');
  top.empty = false;
  if (layout_ == Layout::Pretty) newline_indent();
}

void Writer::key(std::string_view k) {
  Level& top = levels_.back();
  if (!top.empty) out_.push_back(',');
  top.empty = false;
  if (layout_ == Layout::Pretty) newline_indent();
  append_escaped(out_, k);
  out_ += layout_ == Layout::Pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::open(char c) {
  before_value();
  out_.push_back(c);
  // Pushed only after before_value, so the bracket is placed by the parent's state and indent.
  levels_.push_back(Level{});
}

void Writer::close(char c) {
  bool was_empty = levels_.back().empty;
  // Popped before the line break, so the closing bracket lines up with the line that opened the
  // container.
  levels_.pop_back();
  if (!was_empty && layout_ == Layout::Pretty) newline_indent();
  out_.push_back(c);
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::integer(std::int64_t i) {
  before_value();
  // Large enough for the longest 64-bit integer, 20 characters with its sign.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, r.ptr);
}

void Writer::unsigned_integer(std::uint64_t u) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  out_.append(buf, r.ptr);
}

void Writer::float32(float f) {
  before_value();
  out_ += format_float32(f);
}

void Writer::float64(double d) {
  before_value();
  out_ += format_float64(d);
}

void Writer::string(std::string_view s) {
  before_value();
  append_escaped(out_, s);
}

// The text is not laid out again: its own line breaks and indent stay as they are.
void Writer::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
}

void Writer::value(const Value& v, bool sort_keys) {
  if (v.is_null()) return null();
  if (v.is_bool()) return boolean(std::get<bool>(v.v));
  if (std::holds_alternative<std::int64_t>(v.v)) return integer(std::get<std::int64_t>(v.v));
  if (std::holds_alternative<std::uint64_t>(v.v)) return unsigned_integer(std::get<std::uint64_t>(v.v));
  if (std::holds_alternative<double>(v.v)) return float64(std::get<double>(v.v));
  if (v.is_string()) return string(v.as_string());
  if (v.is_array()) {
    begin_array();
    for (const auto& e : v.as_array()) value(e, sort_keys);
    return end_array();
  }
  const Object& obj = v.as_object();
  begin_object();
  if (sort_keys) {
    // Sorting pointers leaves the const object untouched and copies no members; the stable sort
    // keeps duplicate keys in document order.
    std::vector<const Member*> order;
    order.reserve(obj.size());
    for (const auto& m : obj) order.push_back(&m);
    std::stable_sort(order.begin(), order.end(),
                     [](const Member* a, const Member* b) { return a->first < b->first; });
    for (const Member* m : order) {
      key(m->first);
      value(m->second, sort_keys);
    }
  } else {
    for (const auto& [k, e] : obj) {
      key(k);
      value(e, sort_keys);
    }
  }
  end_object();
}

}  // namespace mv::json
