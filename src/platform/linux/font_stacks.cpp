/*
 * Writes a style sheet that restates font stacks with the missing families left out.
 * page_font_stacks() supplies the table, installed_font_stacks_css() filters it through a caller's
 * predicate, and fontconfig_has_family() can serve as that predicate.
 */
#include "platform/linux/font_stacks.h"

#include <fontconfig/fontconfig.h>

namespace mv::platform {

const std::vector<FontStack>& page_font_stacks() {
  // Held to the page's style sheet by a test.
  static const std::vector<FontStack> stacks = {
      {":root",
       {"-apple-system", "BlinkMacSystemFont", "SF Pro Text", "Inter", "PingFang SC", "Hiragino Sans GB",
        "Microsoft YaHei UI", "Segoe UI", "sans-serif"}},
      {".font-mono",
       {"ui-monospace", "SFMono-Regular", "Menlo", "Monaco", "Consolas", "Liberation Mono", "Courier New",
        "monospace"}},
  };
  return stacks;
}

namespace {

bool is_generic_family(std::string_view family) {
  for (std::string_view g : {"serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"}) {
    if (family == g) return true;
  }
  return false;
}

}  // namespace

// With only Inter installed, ":root" and Inter, Segoe UI, sans-serif become
// :root{font-family:"Inter",sans-serif}. A stack should end in a generic family, or its list may
// come out empty.
std::string installed_font_stacks_css(const std::vector<FontStack>& stacks,
                                      const std::function<bool(std::string_view)>& installed) {
  std::string css;
  for (const FontStack& stack : stacks) {
    std::string list;
    for (std::string_view family : stack.families) {
      const bool generic = is_generic_family(family);
      if (!generic && !installed(family)) continue;
      if (!list.empty()) list += ",";
      // Generic names stay unquoted, because CSS reads a quoted "sans-serif" as the name of an
      // actual font.
      list += generic ? std::string(family) : "\"" + std::string(family) + "\"";
    }
    css += std::string(stack.selector) + "{font-family:" + list + "}";
  }
  return css;
}

bool fontconfig_has_family(std::string_view family) {
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, nullptr);
  // Listing returns only fonts that carry the family, whereas fontconfig's matching would offer a
  // substitute for a missing one.
  FcFontSet* fonts = FcFontList(nullptr, pattern, fields);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace mv::platform
