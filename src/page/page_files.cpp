#include "page/page_files.h"

#include <zstd.h>

#include <utility>

#include "page/page_table.h"

namespace mv {
namespace {

std::string_view table_path(std::string_view path) {
  if (const auto query = path.find('?'); query != std::string_view::npos) path = path.substr(0, query);
  if (path.empty() || path == "/") return "/index.html";
  return path;
}

}  // namespace

std::optional<PageFile> find_page_file(std::string_view path) {
  const std::string_view wanted = table_path(path);
  for (const auto& file : page_detail::embedded_page_files()) {
    if (file.path != wanted) continue;
    std::string bytes(file.size, '\0');
    const std::size_t got = ZSTD_decompress(bytes.data(), bytes.size(), file.zstd.data(), file.zstd.size());
    // The table is built with the executable, so this only fails if the
    // binary itself is damaged; serve nothing rather than a torn file.
    if (ZSTD_isError(got) || got != file.size) return std::nullopt;
    return PageFile{file.mime, std::move(bytes)};
  }
  return std::nullopt;
}

}  // namespace mv
