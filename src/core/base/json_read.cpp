/*
 * Turns parsed JSON values into typed ones, throwing ReadError with a text that names what was
 * found and what was expected. The scalar readers check the alternative a value holds before
 * taking it. Fields sorts a record's members into one slot per declared name, from an object by
 * name or from an array by position, and its typed getters then read from those slots. Tagged
 * unions go through read_tag, which picks the variant by its index in the list of names.
 */
#include "core/base/json_read.h"

#include <cmath>

namespace mv::json {

void throw_invalid_type(const Value& v, std::string_view expected) {
  throw ReadError("invalid type: " + v.describe() + ", expected " + std::string(expected));
}

bool read_bool(const Value& v) {
  if (!v.is_bool()) throw_invalid_type(v, "a boolean");
  return std::get<bool>(v.v);
}

std::string read_string(const Value& v) {
  if (!v.is_string()) throw_invalid_type(v, "a string");
  return v.as_string();
}

std::int64_t read_i64(const Value& v) {
  if (std::holds_alternative<std::int64_t>(v.v)) return std::get<std::int64_t>(v.v);
  // parse_strict stores a whole number as unsigned only when it is above the int64 maximum, so
  // this is a number of the right type but out of range, hence "invalid value" and not "invalid
  // type".
  if (std::holds_alternative<std::uint64_t>(v.v)) {
    throw ReadError("invalid value: " + v.describe() + ", expected i64");
  }
  throw_invalid_type(v, "i64");
}

std::uint64_t read_u64_checked(const Value& v, std::uint64_t max, std::string_view type_name) {
  std::uint64_t u = 0;
  if (std::holds_alternative<std::int64_t>(v.v)) {
    std::int64_t i = std::get<std::int64_t>(v.v);
    if (i < 0) throw ReadError("invalid value: " + v.describe() + ", expected " + std::string(type_name));
    u = static_cast<std::uint64_t>(i);
  } else if (std::holds_alternative<std::uint64_t>(v.v)) {
    u = std::get<std::uint64_t>(v.v);
  } else {
    throw_invalid_type(v, type_name);
  }
  // The narrower unsigned codecs cast the result without a further check and rely on this bound:
  // 300 read as u8 (max 255) is refused here, not wrapped to 44.
  if (u > max) throw ReadError("invalid value: " + v.describe() + ", expected " + std::string(type_name));
  return u;
}

double read_f64(const Value& v) {
  if (std::holds_alternative<double>(v.v)) return std::get<double>(v.v);
  if (std::holds_alternative<std::int64_t>(v.v)) return static_cast<double>(std::get<std::int64_t>(v.v));
  if (std::holds_alternative<std::uint64_t>(v.v)) return static_cast<double>(std::get<std::uint64_t>(v.v));
  throw_invalid_type(v, "f64");
}

float read_f32(const Value& v) {
  // Checked here first so that the error names f32; read_f64 would name f64.
  if (!v.is_number()) throw_invalid_type(v, "f32");
  return static_cast<float>(read_f64(v));
}

std::size_t read_enum_index(const Value& v, std::span<const std::string_view> names) {
  if (!v.is_string()) throw_invalid_type(v, "a variant name");
  const std::string& s = v.as_string();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == s) return i;
  }
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Joins the names for the message: three names a, b, c become "one of `a`, `b` or `c`", while
    // a single name stands alone without "one of".
    if (i > 0) expected += i + 1 == names.size() ? " or " : ", ";
    expected += "`" + std::string(names[i]) + "`";
  }
  throw ReadError("unknown variant `" + s + "`, expected " +
                  (names.size() == 1 ? expected : "one of " + expected));
}

namespace {

// Compares every pair of names, so a repeated member is refused even when its name is not a
// declared one. The cost grows with the square of the member count.
void check_no_duplicates(const Object& obj) {
  for (std::size_t i = 1; i < obj.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (obj[i].first == obj[j].first) throw ReadError("duplicate field `" + obj[i].first + "`");
    }
  }
}

}  // namespace

// The slots point into `v` and the names are held as a span, so both must outlive this object. A
// slot left nullptr means the member was absent; a member given as null has a slot that points to
// a null value, and the getters treat the two differently.
Fields::Fields(const Value& v, std::span<const std::string_view> declared, std::string_view record,
               ArrayForm array_form)
    : declared_(declared), slots_(declared.size(), nullptr), record_(record), array_form_(array_form) {
  if (v.is_object()) {
    const Object& obj = v.as_object();
    check_no_duplicates(obj);
    for (const auto& [k, val] : obj) {
      for (std::size_t i = 0; i < declared.size(); ++i) {
        if (declared[i] == k) {
          slots_[i] = &val;
          break;
        }
      }
    }
    return;
  }
  if (v.is_array()) {
    const Array& arr = v.as_array();
    const bool too_many = arr.size() > declared.size();
    const bool too_few = array_form == ArrayForm::Exact && arr.size() < declared.size();
    if (too_many || too_few) {
      throw ReadError("invalid length " + std::to_string(arr.size()) + ", expected " + record_ + " with " +
                      std::to_string(declared.size()) + " elements");
    }
    // In the lenient form a short array fills only the leading slots: two values for three
    // declared members leave the third nullptr.
    for (std::size_t i = 0; i < arr.size(); ++i) slots_[i] = &arr[i];
    array_len_ = arr.size();
    return;
  }
  throw_invalid_type(v, record_);
}

const Value* Fields::get(std::string_view name) const {
  for (std::size_t i = 0; i < declared_.size(); ++i) {
    if (declared_[i] == name) return slots_[i];
  }
  // A logic_error is not a ReadError, so read_value does not turn it into an error value: asking
  // for an undeclared name is a mistake in the program, not in the document.
  throw std::logic_error("undeclared field " + std::string(name));
}

void Fields::throw_missing(std::string_view name) const {
  if (array_len_) {
    throw ReadError("invalid length " + std::to_string(*array_len_) + ", expected " + record_ + " with " +
                    std::to_string(declared_.size()) + " elements");
  }
  throw ReadError("missing field `" + std::string(name) + "`");
}

std::size_t read_tag(const Value& v, std::string_view tag_key, std::span<const std::string_view> variants) {
  if (!v.is_object()) throw_invalid_type(v, "a map");
  // Must come before the lookup, since find returns the first match and would hide a second tag.
  check_no_duplicates(v.as_object());
  const Value* tag = v.find(tag_key);
  if (!tag) throw ReadError("missing field `" + std::string(tag_key) + "`");
  return read_enum_index(*tag, variants);
}

}  // namespace mv::json
