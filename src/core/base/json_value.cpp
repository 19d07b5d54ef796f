/*
 * Parses JSON text into a Value tree and describes values for error messages. parse_strict hands
 * the text to nlohmann's SAX parser, which reports each element to TreeBuilder; the builder keeps
 * a stack of the open containers and puts each new value into the innermost one. A callback that
 * returns false stops the parse, and the text it left in `error` becomes the result, with line and
 * column added when a position is known.
 */
#include "core/base/json_value.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace mv::json {

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  // Members are searched in document order and duplicates are kept in the tree, so the first of
  // two equal keys is found.
  for (const auto& [k, val] : as_object()) {
    if (k == key) return &val;
  }
  return nullptr;
}

std::string Value::describe() const {
  struct Describe {
    std::string operator()(Null) const { return "null"; }
    std::string operator()(bool b) const { return b ? "boolean `true`" : "boolean `false`"; }
    std::string operator()(std::int64_t i) const { return "integer `" + std::to_string(i) + "`"; }
    std::string operator()(std::uint64_t u) const { return "integer `" + std::to_string(u) + "`"; }
    std::string operator()(double d) const {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, d);
      return "floating point `" + std::string(buf, r.ptr) + "`";
    }
    std::string operator()(const std::string& s) const { return "string \"" + s + "\""; }
    std::string operator()(const Array&) const { return "sequence"; }
    std::string operator()(const Object&) const { return "map"; }
  };
  return std::visit(Describe{}, v);
}

namespace {

// Builds a Value tree from SAX events, keeping duplicate keys and enforcing
// the depth limit.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  Value root;
  std::string error;

  bool null() override { return add(Value{}); }
  bool boolean(bool b) override { return add(Value{b}); }
  bool number_integer(number_integer_t i) override { return add(Value{std::int64_t{i}}); }
  bool number_unsigned(number_unsigned_t u) override {
    // Whole numbers that fit are stored as signed, so each has one form in the tree and the
    // unsigned alternative means a value above INT64_MAX. The integer readers build on this.
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return add(Value{static_cast<std::int64_t>(u)});
    return add(Value{std::uint64_t{u}});
  }
  bool number_float(number_float_t d, const string_t&) override { return add(Value{d}); }
  bool string(string_t& s) override { return add(Value{std::move(s)}); }
  bool binary(binary_t&) override {
    error = "binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t) override { return open(Value{Object{}}); }
  bool key(string_t& k) override {
    // Held until the value arrives. place() consumes it as soon as a nested container opens, so
    // the inner keys cannot overwrite the outer one.
    pending_key_ = std::move(k);
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(Value{Array{}}); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error_position = position;
    error = ex.what();
    // nlohmann prefixes its messages with "[json.exception.parse_error.101] parse error at
    // line 1, column 2: "; keep only the description, the position is added by the caller.
    auto colon = error.find(": ");
    if (colon != std::string::npos) error = error.substr(colon + 2);
    return false;
  }

  std::size_t error_position = 0;

 private:
  // Returns the address of the value where it now lives in the tree, which open() keeps on the
  // stack. Appending to a container can move its elements, but a parent receives nothing more
  // until the child is closed and popped, so the stacked pointers stay valid. The first value,
  // with the stack empty, becomes the root.
  Value* place(Value v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Value* top = stack_.back();
    if (top->is_array()) {
      top->as_array().push_back(std::move(v));
      return &top->as_array().back();
    }
    top->as_object().emplace_back(std::move(pending_key_), std::move(v));
    return &top->as_object().back().second;
  }
  bool add(Value v) {
    place(std::move(v));
    return true;
  }
  bool open(Value container) {
    // Only open containers count: with kMaxDepth of them on the stack, a further scalar is
    // accepted but a further array or object is refused.
    if (stack_.size() >= static_cast<std::size_t>(kMaxDepth)) {
      error = "recursion limit exceeded";
      return false;
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }

  std::vector<Value*> stack_;
  std::string pending_key_;
};

std::string at_position(std::string_view text, std::size_t pos) {
  // nlohmann counts the characters read; the offending one is the last of them.
  std::size_t idx = std::min(pos > 0 ? pos - 1 : 0, text.size());
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < idx; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(idx - line_start + 1);
}

}  // namespace

Result<Value> parse_strict(std::string_view text) {
  // nlohmann's parser skips a byte-order mark silently, so it has to be refused before the parse.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    return make_error("byte-order mark at the start of the document at line 1 column 1");
  }
  TreeBuilder builder;
  // Strict mode makes anything but whitespace after the first complete value an error.
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                      nlohmann::json::input_format_t::json, /*strict=*/true);
  if (!ok) {
    if (builder.error.empty()) builder.error = "invalid JSON";
    // Position 0 means none was reported, as with the depth limit, whose message goes out without
    // line and column.
    if (builder.error_position > 0) return make_error(builder.error + at_position(text, builder.error_position));
    return make_error(builder.error);
  }
  // A member is not moved implicitly on return; without std::move the whole tree would be copied.
  return std::move(builder.root);
}

}  // namespace mv::json
