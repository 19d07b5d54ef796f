// A parsed JSON document that keeps what the stores' strict reading rules
// need and a plain JSON library throws away: members in document order,
// duplicate keys, and whether a number was written as an integer.
//
// Parsing goes through nlohmann-json's SAX interface; this file only adds the
// strict checks (no byte-order mark, one value, depth limit) on top.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/result.h"

namespace mv::json {

struct Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;  // document order, duplicates kept

struct Null {};

struct Value {
  // int64 holds every integer that fits; uint64 only those above INT64_MAX.
  std::variant<Null, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> v;

  Value() = default;
  Value(Null) {}
  Value(bool b) : v(b) {}
  Value(std::int64_t i) : v(i) {}
  Value(std::uint64_t u) : v(u) {}
  Value(double d) : v(d) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(Array a) : v(std::move(a)) {}
  Value(Object o) : v(std::move(o)) {}

  bool is_null() const { return std::holds_alternative<Null>(v); }
  bool is_bool() const { return std::holds_alternative<bool>(v); }
  bool is_integer() const {
    return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<std::uint64_t>(v);
  }
  bool is_number() const { return is_integer() || std::holds_alternative<double>(v); }
  bool is_string() const { return std::holds_alternative<std::string>(v); }
  bool is_array() const { return std::holds_alternative<Array>(v); }
  bool is_object() const { return std::holds_alternative<Object>(v); }

  const std::string& as_string() const { return std::get<std::string>(v); }
  const Array& as_array() const { return std::get<Array>(v); }
  const Object& as_object() const { return std::get<Object>(v); }
  Array& as_array() { return std::get<Array>(v); }
  Object& as_object() { return std::get<Object>(v); }

  // The first member with this key, or nullptr.
  const Value* find(std::string_view key) const;

  // How the value reads in an error text: "null", "boolean `true`", "string \"x\"", ...
  std::string describe() const;
};

inline constexpr int kMaxDepth = 128;

// Parses one JSON document: the whole text must be one value, optionally
// surrounded by white space; a byte-order mark, invalid UTF-8, nesting deeper
// than 128 levels or trailing text is an error. Errors carry line and column.
Result<Value> parse_strict(std::string_view text);

}  // namespace mv::json
