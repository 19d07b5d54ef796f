// The strict reader and the exact writer shared by every store.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/base/json_read.h"
#include "core/base/json_value.h"
#include "core/base/json_writer.h"

namespace mv::json {
namespace {

// nested(2) gives "[[]]". A depth of 0 gives empty text, which is not a document.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The depth limit is tested from both sides: 128 open arrays are accepted and one more is refused.
TEST(ParseStrict, AcceptsAndRefusesDocuments) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"{}", true},
      {"  [1, 2]\n\n  ", true},  // trailing white space is fine
      {"{} {}", false},          // a second value
      {"[1] x", false},          // trailing text
      {"", false},
      {"  \n ", false},
      {"\xEF\xBB\xBF{}", false},  // byte-order mark
      {"\"\xC3\x28\"", false},    // invalid UTF-8 inside a string
      {"[1,]", false},
      {"{\"a\":1,}", false},
      {"/* c */ {}", false},
      {nested(128), true},
      {nested(129), false},
  };
  for (const auto& c : cases) {
    // The deepest text is 258 brackets long, so the message shows only its beginning.
    EXPECT_EQ(parse_strict(c.text).ok(), c.ok) << "text: " << c.text.substr(0, 40);
  }
}

// The parser itself lets a repeated key through and keeps all three members in source order;
// refusing duplicates is left to Fields. 2.0 is not an integer despite its whole value, which is
// how a record can refuse 5.0 for an integer field.
TEST(ParseStrict, KeepsDuplicateKeysAndOrderAndIntegerness) {
  auto v = parse_strict(R"({"b": 1, "a": 2.0, "b": 3})");
  ASSERT_TRUE(v.ok());
  const Object& o = v->as_object();
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].first, "b");
  EXPECT_EQ(o[2].first, "b");
  EXPECT_TRUE(o[0].second.is_integer());
  EXPECT_FALSE(o[1].second.is_integer());
}

TEST(ParseStrict, ReportsLineAndColumn) {
  auto v = parse_strict("{\n  \"a\": tru\n}");
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.error().find("line 2"), std::string::npos) << v.error();
}

// The digits are the fewest that identify the float, not those of its double value: 0.72f gives
// "0.72", not 0.7200000286. Whole numbers keep ".0" so that they do not read back as integers.
TEST(FloatFormat, ShortestRoundTripWithFraction) {
  struct Case {
    float f;
    const char* text;
  } cases[] = {
      {0.72f, "0.72"}, {1.0f, "1.0"},   {0.0f, "0.0"},     {0.1f, "0.1"},       {-2.5f, "-2.5"},
      {100.0f, "100.0"}, {1e-7f, "1e-7"}, {1.5e20f, "1.5e20"}, {0.05f, "0.05"}, {123456.5f, "123456.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_float32(c.f), c.text) << c.f;
  // JSON has no notation for these values.
  EXPECT_EQ(format_float32(std::numeric_limits<float>::quiet_NaN()), "null");
  EXPECT_EQ(format_float32(std::numeric_limits<float>::infinity()), "null");
  // Every value must read back to the same float.
  for (float f : {0.72f, 0.33333334f, 3.4028235e38f, 1.17549435e-38f, 0.1f + 0.2f}) {
    EXPECT_EQ(std::stof(format_float32(f)), f);
  }
}

// The caller gives only the structure and the values; commas, line breaks and indentation come
// from the writer. Each key must be followed by its value, and each begin by its matching end.
TEST(Writer, PrettyLayout) {
  std::string out;
  Writer w(out, Layout::Pretty);
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.unsigned_integer(1);
  // \x01 is a control character and must be escaped; \x7f and the Chinese character need no escape
  // in JSON and pass through unchanged.
  w.string("x\"\\\n\x01\x7f中");
  w.end_array();
  w.key("empty_obj");
  w.begin_object();
  w.end_object();
  w.key("empty_arr");
  w.begin_array();
  w.end_array();
  w.key("n");
  w.null();
  w.end_object();
  EXPECT_EQ(out,
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    \"x\\\"\\\\\\n\\u0001\x7f中\"\n"
            "  ],\n"
            "  \"empty_obj\": {},\n"
            "  \"empty_arr\": [],\n"
            "  \"n\": null\n"
            "}");
}

// Sorting reaches nested objects too, so "a" moves ahead of "z" inside "b", while array elements
// keep their order.
TEST(Writer, CompactAndSortedKeys) {
  auto v = parse_strict(R"({"b":{"z":1,"a":[true,null]},"a":"s"})");
  ASSERT_TRUE(v.ok());
  std::string out;
  Writer w(out);
  w.value(*v, /*sort_keys=*/true);
  EXPECT_EQ(out, R"({"a":"s","b":{"a":[true,null],"z":1}})");
}

// One member for each reading rule: a is required, b has a default and c may be absent or null.
struct Pair {
  std::uint32_t a = 0;
  std::string b;
  std::optional<std::string> c;
};

}  // namespace

template <>
struct Codec<Pair> {
  // The order matters: a record may also be written as an array, whose elements are matched to
  // these names by position.
  static constexpr std::array<std::string_view, 3> kFields = {"a", "b", "c"};
  static Pair read(const Value& v) {
    Fields f(v, kFields, "struct Pair");
    Pair p;
    p.a = f.required<std::uint32_t>("a");
    // The default stands in only for an absent member. An explicit null is an error here, while
    // for c it reads as no value.
    p.b = f.with_default<std::string>("b", "dflt");
    p.c = f.optional<std::string>("c");
    return p;
  }
};

namespace {

// 4294967295 is the largest 32-bit value, so one more is refused. As an array the record takes one
// to three elements: with none the required a is missing, and a fourth has no field.
TEST(Fields, RecordReadingRules) {
  struct Case {
    const char* text;
    bool ok;
    const char* error_part;
  } cases[] = {
      {R"({"a": 1})", true, ""},
      {R"({"zz": [1, {"deep": 2}], "a": 1})", true, ""},  // unknown member skipped
      {R"({"a": 1, "a": 2})", false, "duplicate field `a`"},
      {R"({"zz": 1, "zz": 2, "a": 1})", false, "duplicate field"},
      {R"({"b": "x"})", false, "missing field `a`"},
      {R"({"a": null})", false, "invalid type: null"},
      {R"({"a": 1, "b": null})", false, "invalid type: null"},  // null never gives the default
      {R"({"a": 1, "c": null})", true, ""},
      {R"({"a": 5.0})", false, "invalid type"},
      {R"({"a": -1})", false, "invalid value"},
      {R"({"a": 4294967296})", false, "invalid value"},
      {R"({"a": 4294967295})", true, ""},
      {R"([7, "y", "z"])", true, ""},
      {R"([7])", true, ""},
      {R"([])", false, "invalid length"},
      {R"([7, "y", "z", 1])", false, "invalid length"},
      {R"("str")", false, "invalid type"},
  };
  for (const auto& c : cases) {
    auto r = read_text<Pair>(c.text);
    EXPECT_EQ(r.ok(), c.ok) << c.text;
    // The result is checked again because EXPECT_EQ does not stop the loop, and a text accepted by
    // mistake has no error to read.
    if (!c.ok && !r.ok()) {
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
    }
  }
  auto full = read_text<Pair>(R"([7])");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->b, "dflt");
  EXPECT_FALSE(full->c.has_value());
}

// Names match by exact case, so "Hud" is unknown although "hud" is listed.
TEST(Enum, UnknownVariantListsNames) {
  constexpr std::array<std::string_view, 2> names = {"hud", "overlay"};
  Value v{std::string("Hud")};
  try {
    (void)read_enum_index(v, names);
    FAIL();
  } catch (const ReadError& e) {
    EXPECT_STREQ(e.what(), "unknown variant `Hud`, expected one of `hud` or `overlay`");
  }
}

}  // namespace
}  // namespace mv::json
