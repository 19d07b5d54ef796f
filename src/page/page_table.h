// The table of compressed page files that the build generates from the page's
// dist/ folder (tools/embed_page.cpp writes its definition).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace mv::page_detail {

struct EmbeddedPageFile {
  std::string_view path;  // "/index.html", "/app.js", "/app.css"
  std::string_view mime;
  std::span<const unsigned char> zstd;  // one zstd frame
  std::size_t size;                     // the size once inflated
};

std::span<const EmbeddedPageFile> embedded_page_files();

}  // namespace mv::page_detail
