// Typed reading of records from a parsed document, with the rules every store
// and command argument shares: members matched by name in any order, unknown
// members skipped, a member given twice refuses the record, null only for
// optional fields, integers exact and within their width, enumeration names
// exact, and a record also accepted as an array of its members in order.
//
// Readers throw ReadError internally; read_value / read_text turn the first
// problem into an error value, so no exception leaves this module's callers.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_value.h"
#include "core/base/json_writer.h"
#include "core/base/result.h"

namespace mv::json {

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_invalid_type(const Value& v, std::string_view expected);

// Each record type provides a specialisation with
//   static T read(const Value&);           // throws ReadError
//   static void write(Writer&, const T&);  // members in declared order
template <typename T>
struct Codec;

// ---- primitives -----------------------------------------------------------

bool read_bool(const Value& v);
std::string read_string(const Value& v);
std::int64_t read_i64(const Value& v);
std::uint64_t read_u64_checked(const Value& v, std::uint64_t max, std::string_view type_name);
// Any JSON number, whole numbers included; null is refused.
float read_f32(const Value& v);
double read_f64(const Value& v);

template <>
struct Codec<bool> {
  static bool read(const Value& v) { return read_bool(v); }
  static void write(Writer& w, bool b) { w.boolean(b); }
};
template <>
struct Codec<std::string> {
  static std::string read(const Value& v) { return read_string(v); }
  static void write(Writer& w, const std::string& s) { w.string(s); }
};
template <>
struct Codec<std::uint8_t> {
  static std::uint8_t read(const Value& v) {
    return static_cast<std::uint8_t>(read_u64_checked(v, 0xFF, "u8"));
  }
  static void write(Writer& w, std::uint8_t u) { w.unsigned_integer(u); }
};
template <>
struct Codec<std::uint32_t> {
  static std::uint32_t read(const Value& v) {
    return static_cast<std::uint32_t>(read_u64_checked(v, 0xFFFFFFFFu, "u32"));
  }
  static void write(Writer& w, std::uint32_t u) { w.unsigned_integer(u); }
};
template <>
struct Codec<std::uint64_t> {
  static std::uint64_t read(const Value& v) {
    return read_u64_checked(v, std::numeric_limits<std::uint64_t>::max(), "u64");
  }
  static void write(Writer& w, std::uint64_t u) { w.unsigned_integer(u); }
};
template <>
struct Codec<std::int64_t> {
  static std::int64_t read(const Value& v) { return read_i64(v); }
  static void write(Writer& w, std::int64_t i) { w.integer(i); }
};
template <>
struct Codec<float> {
  static float read(const Value& v) { return read_f32(v); }
  static void write(Writer& w, float f) { w.float32(f); }
};

template <typename T>
struct Codec<std::vector<T>> {
  static std::vector<T> read(const Value& v) {
    if (!v.is_array()) throw_invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.as_array().size());
    for (const auto& e : v.as_array()) out.push_back(Codec<T>::read(e));
    return out;
  }
  static void write(Writer& w, const std::vector<T>& xs) {
    w.begin_array();
    for (const auto& x : xs) Codec<T>::write(w, x);
    w.end_array();
  }
};

// Optional values read null as nothing and write nothing as null.
template <typename T>
struct Codec<std::optional<T>> {
  static std::optional<T> read(const Value& v) {
    if (v.is_null()) return std::nullopt;
    return Codec<T>::read(v);
  }
  static void write(Writer& w, const std::optional<T>& x) {
    if (x) {
      Codec<T>::write(w, *x);
    } else {
      w.null();
    }
  }
};

// A map written as an object with its keys ascending. When a key appears twice
// in the document, the later member wins.
template <typename T>
struct Codec<std::map<std::string, T>> {
  static std::map<std::string, T> read(const Value& v) {
    if (!v.is_object()) throw_invalid_type(v, "a map");
    std::map<std::string, T> out;
    for (const auto& [k, e] : v.as_object()) out.insert_or_assign(k, Codec<T>::read(e));
    return out;
  }
  static void write(Writer& w, const std::map<std::string, T>& m) {
    w.begin_object();
    for (const auto& [k, e] : m) {
      w.key(k);
      Codec<T>::write(w, e);
    }
    w.end_object();
  }
};

// ---- enumerations ----------------------------------------------------------

// Reads one of the listed names exactly; anything else is an unknown variant.
std::size_t read_enum_index(const Value& v, std::span<const std::string_view> names);

// ---- records ---------------------------------------------------------------

enum class ArrayForm {
  Lenient,  // missing trailing members take their defaults; optional ones hold nothing
  Exact,    // the array must hold exactly one value per declared member
};

// The members of one record, given as an object or as an array in declared order.
class Fields {
 public:
  Fields(const Value& v, std::span<const std::string_view> declared, std::string_view record,
         ArrayForm array_form = ArrayForm::Lenient);

  // The value given for a declared member, or nullptr when absent.
  const Value* get(std::string_view name) const;

  template <typename T>
  T required(std::string_view name) const {
    const Value* v = get(name);
    if (!v) throw_missing(name);
    return Codec<T>::read(*v);
  }

  // Missing takes the default; null is still a type error.
  template <typename T>
  T with_default(std::string_view name, T fallback) const {
    const Value* v = get(name);
    if (!v) return fallback;
    return Codec<T>::read(*v);
  }

  // Missing or null holds nothing.
  template <typename T>
  std::optional<T> optional(std::string_view name) const {
    const Value* v = get(name);
    if (!v) {
      if (array_len_ && array_form_ == ArrayForm::Exact) throw_missing(name);
      return std::nullopt;
    }
    return Codec<std::optional<T>>::read(*v);
  }

 private:
  [[noreturn]] void throw_missing(std::string_view name) const;

  std::span<const std::string_view> declared_;
  std::vector<const Value*> slots_;
  std::string record_;
  std::optional<std::size_t> array_len_;
  ArrayForm array_form_;
};

// The tag of a tagged union ("type" or "mode") looked up wherever it stands,
// checked against the variant names; returns the variant's index.
std::size_t read_tag(const Value& v, std::string_view tag_key, std::span<const std::string_view> variants);

// ---- documents -------------------------------------------------------------

template <typename T>
Result<T> read_value(const Value& v) {
  try {
    return Codec<T>::read(v);
  } catch (const ReadError& e) {
    return make_error(e.what());
  }
}

template <typename T>
Result<T> read_text(std::string_view text) {
  auto parsed = parse_strict(text);
  if (!parsed) return make_error(parsed.error());
  return read_value<T>(*parsed);
}

template <typename T>
std::string to_json(const T& value, Layout layout = Layout::Compact) {
  std::string out;
  out.reserve(128);
  Writer w(out, layout);
  Codec<T>::write(w, value);
  return out;
}

}  // namespace mv::json
