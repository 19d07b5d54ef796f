// Downloads our page offers (the statistics CSV, the backup): a Blob URL
// behind an <a download> link. WebKit writes the bytes where the download
// saver stages them; once they are complete the saver gives the file its name
// in the user's download folder, and the window that started the download
// hears "download-finished" with { file_name, ok, path, error }.
//
// Only downloads of our own page are saved: one from any other address, or
// from a view that no longer shows our page, is cancelled.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/download_saver.h"
#include "platform/linux/gtk_host_impl.h"
#include "platform/linux/page_bridge.h"

namespace mv::platform {
namespace {

using nlohmann::json;

constexpr const char* kStateKey = "morvanith-download";
constexpr std::string_view kFinishedEvent = "download-finished";

// One download of our page, from start to its one answer.
struct PageDownload {
  GtkHost::Impl* host = nullptr;
  std::weak_ptr<int> alive;  // the host's life token
  std::string label;         // the window that started it
  std::string file_name;     // the name the page suggested
  std::unique_ptr<DownloadSave> save;
  std::optional<std::string> error;
};

bool is_page_download(std::string_view uri) {
  constexpr std::string_view blob = "blob:";
  if (uri.substr(0, blob.size()) == blob) uri.remove_prefix(blob.size());
  return bridge::is_app_url(uri);
}

HostWindow* window_of(const GtkHost::Impl& d, WebKitWebView* view) {
  if (!view) return nullptr;
  for (const auto& [label, w] : d.windows) {
    if (w->view == view) return w.get();
  }
  return nullptr;
}

void answer(PageDownload& p, bool ok, const std::string& path_or_error) {
  if (!ok) std::fprintf(stderr, "[Morvanith] %s\n", path_or_error.c_str());
  if (p.alive.expired()) return;
  json payload = {{"file_name", p.file_name},
                  {"ok", ok},
                  {"path", ok ? json(path_or_error) : json(nullptr)},
                  {"error", ok ? json(nullptr) : json(path_or_error)}};
  // A folder name need not be UTF-8; the page gets a readable stand-in.
  auto script = bridge::event_script(kFinishedEvent, payload.dump(-1, ' ', false, json::error_handler_t::replace));
  if (script) p.host->deliver_event(p.label, *script);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& p = *static_cast<PageDownload*>(data);
  if (p.file_name.empty() && suggested) p.file_name = suggested;
  auto save = DownloadSave::begin(user_download_folder(), p.file_name);
  if (!save) {
    p.error = save.error();
    webkit_download_cancel(download);
    return TRUE;
  }
  p.save = std::move(*save);
  // The staging folder is new and private: nothing is there to overwrite,
  // and nothing may be.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, p.save->staging_file().c_str());
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto& p = *static_cast<PageDownload*>(data);
  if (!p.error) {
    p.error = "Could not save " + (p.file_name.empty() ? std::string("the file") : p.file_name) + ": " +
              (error && error->message ? error->message : "the download failed");
  }
}

// Also follows "failed", as its last word.
void on_finished(WebKitDownload* download, gpointer data) {
  auto& p = *static_cast<PageDownload*>(data);
  g_signal_handlers_disconnect_by_data(download, data);
  if (p.error || !p.save) {
    if (p.save) p.save->abandon();
    answer(p, false, p.error.value_or("Could not save " + p.file_name + ": the download ended without a file"));
    return;
  }
  auto saved = p.save->finish();
  answer(p, saved.ok(), saved.ok() ? saved->string() : saved.error());
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto& d = *static_cast<GtkHost::Impl*>(data);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  WebKitWebView* view = webkit_download_get_web_view(download);
  HostWindow* window = window_of(d, view);
  const char* shown = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!uri || !is_page_download(uri) || !window || !shown || !bridge::is_app_url(shown)) {
    // Without the address: a stored medium's carries the media server's secret.
    std::fprintf(stderr, "[Morvanith] refused a download that is not the program's own\n");
    webkit_download_cancel(download);
    return;
  }
  auto* p = new PageDownload;
  p->host = &d;
  p->alive = d.life;
  p->label = window->label;
  // The download lives until WebKit lets go of it; its state goes with it.
  g_object_set_data_full(G_OBJECT(download), kStateKey, p, [](gpointer q) { delete static_cast<PageDownload*>(q); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), p);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), p);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), p);
}

}  // namespace

void GtkHost::Impl::watch_downloads() {
  g_signal_connect(web_context, "download-started", G_CALLBACK(on_download_started), this);
}

}  // namespace mv::platform
