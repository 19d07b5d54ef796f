// The test flavour's second difference (see test_flavour_releases.cpp): when
// MV_TEST_PAGE_PROBE names a script file, its window process serves that
// script with the page and index.html loads it after the page's own. The
// desktop test's probe reads what the page shows (the DOM's rendered texts)
// so that the accessibility tree can be held against it.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/linux/gtk_host.h"

namespace {
constexpr std::string_view kProbePath = "/test-page-probe.js";
}

mv::platform::PageProvider with_test_page_probe(mv::platform::PageProvider pages) {
  const char* file = std::getenv("MV_TEST_PAGE_PROBE");
  if (!file) return pages;
  std::ifstream in(file, std::ios::binary);
  std::stringstream script;
  script << in.rdbuf();
  return [pages = std::move(pages), script = script.str()](std::string_view path)
             -> std::optional<mv::platform::PageAsset> {
    if (path == kProbePath) return mv::platform::PageAsset{"text/javascript", script};
    auto asset = pages(path);
    if (asset && (path.empty() || path == "/" || path == "/index.html")) {
      std::string& body = asset->body;
      if (auto end = body.rfind("</body>"); end != std::string::npos) {
        body.insert(end, "<script src=\"." + std::string(kProbePath) + "\"></script>");
      }
    }
    return asset;
  };
}
