// The fifteen reminder module kinds, in their fixed order (the per-kind
// counters of the statistics follow it).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/base/json_read.h"

namespace mv {

// An enumerator's position is also its index in kModuleKindNames, so naming a kind is one cast and
// one lookup, and finding a kind by name is a search that casts the index back. JSON holds the
// name, not the number. Inserting, removing or moving a kind therefore means the same change in
// the table.
enum class ModuleKind {
  hydration,
  eye_rest,
  cervical,
  wrist,
  upper_back,
  standing,
  kegel,
  calf_raise,
  breathing,
  micro_check,
  chair_squat,
  hip_flexor,
  thoracic_rotation,
  ankle_pump,
  custom,
};

inline constexpr std::array<std::string_view, 15> kModuleKindNames = {
    "hydration",  "eye_rest",    "cervical",    "wrist",     "upper_back",
    "standing",   "kegel",       "calf_raise",  "breathing", "micro_check",
    "chair_squat", "hip_flexor", "thoracic_rotation", "ankle_pump", "custom"};

inline std::string_view module_kind_name(ModuleKind k) { return kModuleKindNames[static_cast<std::size_t>(k)]; }

// Exact, case-sensitive.
inline std::optional<ModuleKind> module_kind_from_name(std::string_view name) {
  // "wrist" is found at index 3 and becomes ModuleKind::wrist; "Wrist" or an empty text matches
  // nothing and falls through to nullopt.
  for (std::size_t i = 0; i < kModuleKindNames.size(); ++i) {
    if (kModuleKindNames[i] == name) return static_cast<ModuleKind>(i);
  }
  return std::nullopt;
}

namespace json {
template <>
struct Codec<ModuleKind> {
  static ModuleKind read(const Value& v) { return static_cast<ModuleKind>(read_enum_index(v, kModuleKindNames)); }
  static void write(Writer& w, ModuleKind k) { w.string(module_kind_name(k)); }
};
}  // namespace json

}  // namespace mv
