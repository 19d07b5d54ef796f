// The web page compiled into the executable: what the windows will be served.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "page/page_files.h"

namespace mv {
namespace {

// A path that is not found gives an empty text, so the content checks below fail on it instead of
// reading an empty optional.
std::string file_text(std::string_view path) {
  auto file = find_page_file(path);
  return file ? file->bytes : std::string{};
}

// The first tag opening with `open` whose text contains `needle`, or "".
std::string tag_containing(const std::string& html, std::string_view open, std::string_view needle) {
  // Looks at each occurrence of `open` in turn. A tag is taken to end at the first '>', so an
  // attribute value containing one would cut it short.
  for (auto at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
    const auto end = html.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = html.substr(at, end - at + 1);
    if (tag.find(needle) != std::string::npos) return tag;
  }
  return {};
}

TEST(PageFiles, EachFileIsFoundWithItsType) {
  struct Case {
    std::string_view path;
    std::string_view mime;
  };
  // The types are compared whole, so adding a charset parameter to one would fail here.
  for (const Case& c : {Case{"/index.html", "text/html"}, Case{"/app.js", "text/javascript"},
                        Case{"/app.css", "text/css"}}) {
    SCOPED_TRACE(c.path);
    const auto file = find_page_file(c.path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->mime, c.mime);
    EXPECT_FALSE(file->bytes.empty());
  }
}

TEST(PageFiles, RootAndQueriesNameTheSameFiles) {
  struct Case {
    std::string_view request;
    std::string_view path;
  };
  // An empty request means the root, and the query is cut at the first '?': "/app.css?a?b" still
  // names "/app.css".
  for (const Case& c : {Case{"/", "/index.html"}, Case{"", "/index.html"}, Case{"/?x=1", "/index.html"},
                        Case{"/index.html?", "/index.html"}, Case{"/app.js?v=2", "/app.js"},
                        Case{"/app.css?a?b", "/app.css"}}) {
    SCOPED_TRACE(c.request);
    const auto file = find_page_file(c.request);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->bytes, file_text(c.path));
    EXPECT_EQ(file->mime, find_page_file(c.path)->mime);
  }
}

TEST(PageFiles, UnknownPathsAreNotFound) {
  // The lookup is exact: case counts, slashes are not tidied, and an unknown path does not fall
  // back to index.html as a client-side router might expect. Media addresses are not answered here
  // either.
  for (std::string_view path : {"/missing.html", "/app.js.map", "/assets/app.js", "/INDEX.HTML", "/index.html/",
                                "//index.html", "/favicon.ico", "/mvmedia/user/a.png"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(find_page_file(path).has_value());
  }
}

TEST(PageFiles, DocumentLoadsTheScriptAndStyleSheet) {
  const std::string html = file_text("/index.html");
  EXPECT_NE(html.find("<html lang=\"zh-CN\">"), std::string::npos);
  EXPECT_NE(html.find("<title>澜禾 Morvanith</title>"), std::string::npos);
  EXPECT_NE(html.find("<body class=\"antialiased select-none\">"), std::string::npos);
  EXPECT_NE(html.find("id=\"root\""), std::string::npos);

  // Relative addresses: the windows load "index.html#/hud" and the like.
  const std::string script = tag_containing(html, "<script", "src=\"./app.js\"");
  ASSERT_FALSE(script.empty()) << html;
  EXPECT_NE(script.find("type=\"module\""), std::string::npos) << script;
  EXPECT_NE(script.find("crossorigin"), std::string::npos) << script;

  const std::string sheet = tag_containing(html, "<link", "href=\"./app.css\"");
  ASSERT_FALSE(sheet.empty()) << html;
  EXPECT_NE(sheet.find("rel=\"stylesheet\""), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("crossorigin"), std::string::npos) << sheet;
}

TEST(PageFiles, StyleSheetCarriesTheDocumentsBodyClasses) {
  // The body's classes are written in index.html, outside the sources that
  // Tailwind scans by default; without them the page renders unsmoothed and
  // selectable.
  const std::string css = file_text("/app.css");
  // The leading dot asks for a class selector, not just the word somewhere in the style sheet.
  EXPECT_NE(css.find(".antialiased"), std::string::npos);
  EXPECT_NE(css.find(".select-none"), std::string::npos);
}

TEST(PageFiles, ScriptReachesTheHostBridge) {
  // Checks the name as plain text without running the script, so it must survive minification
  // unchanged. An absent script gives an empty text and fails too.
  EXPECT_NE(file_text("/app.js").find("__MORVANITH__"), std::string::npos);
}

}  // namespace
}  // namespace mv
