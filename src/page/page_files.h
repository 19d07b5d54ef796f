// The files of the embedded web page (document, script, style sheet) that the
// program serves from memory to its own windows. They sit compressed inside
// the executable and are inflated on each request, so the page costs only its
// compressed size while nothing asks for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mv {

struct PageFile {
  std::string_view mime;  // by the file's extension, e.g. "text/javascript"
  std::string bytes;      // the file as the page build wrote it
};

// The page file at a request path such as "/app.js". "" and "/" name the
// document "/index.html"; a query ("?...") is ignored. Any other path gives
// nothing.
std::optional<PageFile> find_page_file(std::string_view path);

}  // namespace mv
