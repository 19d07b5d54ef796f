// The page's font stacks name the system fonts of other desktops first
// (-apple-system, SF Pro Text, Segoe UI, ...). WebKitGTK asks fontconfig for
// every family of a stack for every new size and weight it lays out, and a
// family that is not installed costs a full match each time: with the
// page's stacks that was half of opening a dashboard tab. The window process
// therefore restates each stack with only the families this machine has, in
// the page's order, which draws exactly the same text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mv::platform {

struct FontStack {
  std::string_view selector;                 // where the page sets the stack
  std::vector<std::string_view> families;    // as the page lists them
};

// The page's stacks: the root's and the monospaced figures'.
const std::vector<FontStack>& page_font_stacks();

// A style sheet that sets each stack with only the families `installed`
// says this machine has; generic families ("sans-serif", "monospace") are
// always kept.
std::string installed_font_stacks_css(const std::vector<FontStack>& stacks,
                                      const std::function<bool(std::string_view)>& installed);

// Whether fontconfig knows a font of this family.
bool fontconfig_has_family(std::string_view family);

}  // namespace mv::platform
