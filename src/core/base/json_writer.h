// Streaming JSON writer with the exact layout of the stores: the pretty form
// (two-space indent, one member or element per line, ": " after keys, "{}" and
// "[]" for empty containers, no final line break) or the compact form for
// command results. Records write their members in declared order themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_value.h"

namespace mv::json {

enum class Layout { Pretty, Compact };

class Writer {
 public:
  explicit Writer(std::string& out, Layout layout = Layout::Compact) : out_(out), layout_(layout) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void integer(std::int64_t i);
  void unsigned_integer(std::uint64_t u);
  // Shortest text that reads back to the same 32-bit float, always with a
  // fraction or an exponent; null when not finite.
  void float32(float f);
  // The same for a 64-bit float.
  void float64(double d);
  void string(std::string_view s);
  // Copies an already serialised JSON text in as one value.
  void raw(std::string_view json_text);

  // Writes a parsed value; objects with their keys sorted when asked (the backup).
  void value(const Value& v, bool sort_keys = false);

 private:
  void open(char c);
  void close(char c);
  void before_value();
  void newline_indent();

  struct Level {
    bool empty = true;
  };
  std::string& out_;
  Layout layout_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// Text of a float in the shortest round-trip form used by the stores.
std::string format_float32(float f);
std::string format_float64(double d);
void append_escaped(std::string& out, std::string_view s);

}  // namespace mv::json
