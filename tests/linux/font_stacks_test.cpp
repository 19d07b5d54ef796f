#include "platform/linux/font_stacks.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "page/page_files.h"

namespace mv::platform {
namespace {

TEST(FontStacks, KeepsTheInstalledFamiliesInThePageOrderAndTheGenericOnes) {
  const std::vector<FontStack> stacks = {{":root", {"Missing", "Inter", "Segoe UI", "sans-serif"}},
                                         {".font-mono", {"ui-monospace", "Menlo", "monospace"}}};
  struct Case {
    std::set<std::string> installed;
    std::string css;
  };
  const Case cases[] = {
      {{}, ":root{font-family:sans-serif}.font-mono{font-family:monospace}"},
      {{"Segoe UI", "Inter", "Menlo"},
       ":root{font-family:\"Inter\",\"Segoe UI\",sans-serif}.font-mono{font-family:\"Menlo\",monospace}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(installed_font_stacks_css(stacks,
                                        [&](std::string_view f) { return c.installed.count(std::string(f)) > 0; }),
              c.css);
  }
}

// The families of a declaration as the built style sheet writes them, e.g.
// `-apple-system,"SF Pro Text",sans-serif` (minified, quoted or not).
std::vector<std::string> families_at(const std::string& css, std::size_t at) {
  const std::string value = css.substr(at, css.find_first_of(";}", at) - at);
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    cur.erase(0, cur.find_first_not_of(" \"'"));
    cur.erase(cur.find_last_not_of(" \"'") + 1);
    out.push_back(cur);
    cur.clear();
  };
  for (char c : value) {
    if (c == ',') {
      flush();
    } else {
      cur += c;
    }
  }
  flush();
  return out;
}

// The window process restates the page's stacks; a stack changed in the
// page alone would quietly draw another font.
TEST(FontStacks, AreThePageStyleSheetsStacks) {
  const auto css = find_page_file("/app.css");
  ASSERT_TRUE(css);
  struct Where {
    std::string find;      // unique in the style sheet
    std::string property;  // the start of `find` before the families
  };
  const Where where[] = {{"font-family:-apple-system", "font-family:"}, {"--font-mono:", "--font-mono:"}};
  ASSERT_EQ(page_font_stacks().size(), std::size(where));
  for (std::size_t i = 0; i < std::size(where); ++i) {
    const auto at = css->bytes.find(where[i].find);
    ASSERT_NE(at, std::string::npos) << where[i].find;
    const std::vector<FontStack>& ours = page_font_stacks();
    EXPECT_EQ(families_at(css->bytes, at + where[i].property.size()),
              std::vector<std::string>(ours[i].families.begin(), ours[i].families.end()))
        << ours[i].selector;
  }
}

TEST(FontStacks, FontconfigFindsTheDefaultSansFamilyAndNotAnInventedOne) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  ASSERT_TRUE(match);
  FcChar8* family = nullptr;
  ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
  EXPECT_TRUE(fontconfig_has_family(reinterpret_cast<const char*>(family))) << family;
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  EXPECT_FALSE(fontconfig_has_family("No Such Family Morvanith"));
  // Fontconfig keeps its configuration for the life of a process; handing
  // it back keeps the leak check to our own allocations.
  FcFini();
}

}  // namespace
}  // namespace mv::platform
