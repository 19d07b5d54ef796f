// The Linux host: GTK 3 windows with one WebKitGTK web view each, our page
// served from memory under "morvanith://app/", the page bridge, custom
// schemes, the page's downloads (saved into the user's download folder), the
// main loop and the program's exit and restart.
//
// Only our own origin ever gets the bridge: every frame's navigation to
// another origin and every new window is refused, the bridge script checks
// the document's address, and commands from a view that shows anything else
// are refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/ports/host.h"

extern "C" {
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
}

namespace mv::platform {

// One file of the page: its MIME type and its bytes.
struct PageAsset {
  std::string mime_type;
  std::string body;
};

// Finds a page file by its path ("/index.html"); nothing for an unknown path.
// Called on the main thread.
using PageProvider = std::function<std::optional<PageAsset>(std::string_view path)>;

struct GtkHostOptions {
  PageProvider pages;
  // The program's picture in one or more sizes (PNG files), the icon of
  // every window; pictures that do not decode are left out.
  std::vector<std::vector<std::uint8_t>> window_icons_png;
};

class GtkHost final : public Host {
 public:
  // Opens the display (GDK's X11 backend, or Wayland where the compositor
  // offers a layer shell: layer_shell_popup.h) and the web context. Call it
  // on the thread that will run the loop: that thread becomes the main
  // thread. X errors never end the program: another client may destroy our
  // windows at any time, and GDK's requests on them then fail.
  static Result<std::unique_ptr<GtkHost>> create(GtkHostOptions options);
  ~GtkHost() override;
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  // Runs the main loop until an exit request goes through and returns its
  // code. After a restart request it starts the executable again in place of
  // this process instead of returning. Main thread; at most once.
  int run();

  // Where the page's convertFileSrc sends "mvmedia" paths, e.g. the loopback
  // media server "http://127.0.0.1:PORT/SECRET/"; its origin is also allowed
  // by the page's content security policy. Only plain HTTP on a loopback
  // address is accepted; an empty text goes back to "mvmedia://localhost/".
  // Pages loaded afterwards see the change. Any thread.
  Status set_media_base_url(std::string_view base);

  // Told the label of a window whose existence or visibility may have
  // changed (built, mapped, unmapped, minimised, destroyed), after the
  // change; it reads window_exists / window_visible. Main thread.
  void set_window_state_observer(std::function<void(const std::string& label)> observer);

  // Loads the web engine and makes its context now, so that a window
  // expected soon does not wait for them. Main thread.
  void prepare_web_engine();

  // The toolkit objects of a window, for platform code and tests; null for an
  // unknown label. Main thread.
  GtkWindow* gtk_window(std::string_view label) const;
  WebKitWebView* web_view(std::string_view label) const;

  StateManager& state() override;
  Status emit(std::string_view event, std::string_view payload_json) override;
  Status emit_to(std::string_view label, std::string_view event, std::string_view payload_json) override;

  Status build_window(const WindowOptions& options, WindowEventHandler on_event) override;
  bool window_exists(std::string_view label) const override;
  bool window_visible(std::string_view label) const override;
  void close_window(std::string_view label) override;
  void show_without_focus(std::string_view label) override;
  void show_and_focus(std::string_view label) override;
  void set_window_position(std::string_view label, std::int32_t x, std::int32_t y) override;
  void set_window_size(std::string_view label, std::uint32_t width, std::uint32_t height) override;
  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  std::optional<std::pair<double, double>> cursor_position() override;

  bool post(std::function<void()> job) override;
  bool post_and_wait(std::function<void()> job) override;
  bool on_main_thread() const override;

  void set_command_handler(CommandHandler handler) override;
  void register_scheme(const std::string& scheme, SchemeHandler handler) override;
  void set_exit_request_handler(ExitRequestHandler handler) override;

  void request_exit(int code) override;
  void request_restart() override;

  std::optional<std::filesystem::path> app_data_dir() const override;

  struct Impl;

 private:
  explicit GtkHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace mv::platform
