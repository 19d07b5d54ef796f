#include "platform/linux/gtk_host.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <unistd.h>

#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status

#include "core/records/data_dir.h"
#include "platform/linux/gtk_host_impl.h"
#include "platform/linux/layer_shell_popup.h"
#include "platform/linux/page_bridge.h"

namespace mv::platform {
namespace {

std::vector<std::string> command_line_of_this_process() {
  std::string all;
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof(buf))) > 0) all.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
  }
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::string executable_of_this_process() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

std::int32_t scaled(int logical, int scale) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(logical) * scale);
}

std::uint32_t scaled_size(int logical, int scale) {
  return logical <= 0 ? 0u : static_cast<std::uint32_t>(static_cast<std::int64_t>(logical) * scale);
}

Monitor describe(GdkMonitor* m, int index) {
  GdkRectangle g{};
  GdkRectangle wa{};
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &wa);
  int s = std::max(1, gdk_monitor_get_scale_factor(m));
  Monitor out;
  const char* model = gdk_monitor_get_model(m);
  out.name = model && *model ? model : "monitor-" + std::to_string(index);
  out.x = scaled(g.x, s);
  out.y = scaled(g.y, s);
  out.width = scaled_size(g.width, s);
  out.height = scaled_size(g.height, s);
  out.work_x = scaled(wa.x, s);
  out.work_y = scaled(wa.y, s);
  out.work_width = scaled_size(wa.width, s);
  out.work_height = scaled_size(wa.height, s);
  out.scale = s;
  return out;
}

void set_window_icons(const std::vector<std::vector<std::uint8_t>>& pngs) {
  GList* icons = nullptr;
  for (const auto& png : pngs) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    bool closed = gdk_pixbuf_loader_close(loader, nullptr);  // always, once
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) icons = g_list_append(icons, g_object_ref(pixbuf));
    g_object_unref(loader);
  }
  if (!icons) return;
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

// Stands for "no render node" (see GtkHost::create).
constexpr const char* kNoRenderNode = "/nonexistent/render-node";

// The engine's switch, read the way the engine reads it: set to anything but
// "0" turns the DMA-BUF renderer off.
bool shared_memory_frames() {
  const char* v = std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  return v && std::strcmp(v, "0") != 0;
}

}  // namespace

// ---- Impl: main-thread plumbing and the program's life ----

bool GtkHost::Impl::run_on_main(const std::function<void()>& fn) {
  if (on_main()) {
    fn();
    return true;
  }
  // Set when the job ran; a job dropped unrun (the loop ended) answers false
  // from its destructor, so the caller never waits for a loop that is gone.
  struct Completion {
    std::promise<bool> promise;
    bool ran = false;
    ~Completion() {
      if (!ran) promise.set_value(false);
    }
  };
  auto done = std::make_shared<Completion>();
  std::future<bool> result = done->promise.get_future();
  bool queued = queue->post([done, &fn] {
    fn();
    done->ran = true;
    done->promise.set_value(true);
  });
  done.reset();
  if (!queued) return false;
  return result.get();
}

HostWindow* GtkHost::Impl::find(std::string_view label) const {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

void GtkHost::Impl::ask_exit(std::optional<int> code, bool then_restart) {
  if (ending) return;
  ExitRequestHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex);
    handler = exit_handler;
  }
  if (handler && !handler(code)) return;
  if (ending) return;  // the handler itself may have ended the program
  restart = then_restart;
  end_loop(code.value_or(0));
}

void GtkHost::Impl::end_loop(int code) {
  ending = true;
  exit_code = code;
  if (loop && g_main_loop_is_running(loop)) g_main_loop_quit(loop);
}

// ---- GtkHost ----

GtkHost::GtkHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<std::unique_ptr<GtkHost>> GtkHost::create(GtkHostOptions options) {
  // The program talks X11 (keep-above, skip-taskbar, no-activate and placing
  // its popups all work there), through Xwayland on GNOME. Compositors with a
  // layer shell get Wayland itself, where the popups are layer surfaces.
  // Chosen for the whole process: the web engine's processes inherit it.
  const std::string backends = choose_gdk_backends(
      [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
      },
      [] { return compositor_offers_layer_shell(); });
  ::setenv("GDK_BACKEND", backends.c_str(), 1);
  // Frames from the web process come as shared memory: the DMA-BUF path
  // loads Mesa's GL here and keeps sixteen renderer threads for the life of
  // the process, and measured no cheaper to paint without a GPU.
  ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  if (shared_memory_frames()) {
    // Then no GPU is asked for anything here. Left to itself the engine
    // still initialises EGL in this process to find a render node it would
    // never use, and GTK loads GLX to choose visuals: each maps Mesa's
    // software GL with its LLVM (10 MiB). A render node named outright, one
    // that does not exist, ends the search (the web process then paints as
    // it does without a GPU), and GTK is told to do without GL. Either
    // choice of the user's own stays.
    ::setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", kNoRenderNode, 0);
    ::setenv("GDK_GL", "disable", 0);
  }
  // The engine's own allocator (libpas) hands pages back to the system and
  // takes them again a hundred times a second after each burst of work, here
  // the page's per-second update; the web processes inherit this switch to
  // the C library's allocator, which halved the idle dashboard's CPU. The
  // views only ever load our own embedded page.
  ::setenv("Malloc", "1", 0);
  // JavaScriptCore's compilers fill executable memory and keep threads of
  // their own in the web process: 13 MiB for a page that mostly waits. Its
  // interpreter serves as well here: a guided HUD and the open dashboard
  // measured the same CPU without them, the HUD on screen as soon.
  ::setenv("JSC_useJIT", "0", 0);
  gdk_set_allowed_backends(backends.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error(backends == "x11" ? "cannot open the X display" : "cannot open the display");
  }
  // GDK ends the process on any X error that no trap of its own expects. A
  // trap that is never popped sits under all of GDK's: theirs still see
  // their errors first, and the rest (requests on a window that another
  // client destroyed, say) are dropped instead of ending the program.
  if (GdkDisplay* display = gdk_display_get_default(); GDK_IS_X11_DISPLAY(display)) {
    gdk_x11_display_error_trap_push(display);
  }
  set_window_icons(options.window_icons_png);

  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  impl->main_thread = std::this_thread::get_id();
  impl->queue = std::make_shared<MainQueue>(g_main_context_default());
  impl->loop = g_main_loop_new(nullptr, FALSE);
  impl->argv = command_line_of_this_process();
  impl->executable = executable_of_this_process();
  return std::unique_ptr<GtkHost>(new GtkHost(std::move(impl)));
}

GtkHost::~GtkHost() {
  Impl& d = *impl_;
  d.queue->close();
  d.shutting_down = true;
  while (!d.windows.empty()) gtk_widget_destroy(d.windows.begin()->second->window);
  d.release_web_context();
  if (d.loop) g_main_loop_unref(d.loop);
}

int GtkHost::run() {
  Impl& d = *impl_;
  if (!d.ending) g_main_loop_run(d.loop);
  d.ending = true;
  d.queue->close();
  d.shutting_down = true;
  while (!d.windows.empty()) gtk_widget_destroy(d.windows.begin()->second->window);

  if (d.restart && !d.argv.empty()) {
    std::vector<char*> args;
    for (std::string& a : d.argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(nullptr);
    // The path the program was started from, so an update renamed over it is
    // what starts; /proc/self/exe (the old image) only when that path is gone.
    if (!d.executable.empty()) ::execv(d.executable.c_str(), args.data());
    ::execv("/proc/self/exe", args.data());
    std::fprintf(stderr, "[Morvanith] failed to restart: %s\n", std::strerror(errno));
    return 1;
  }
  return d.exit_code;
}

Status GtkHost::set_media_base_url(std::string_view base) {
  std::optional<std::string> origin;
  if (!base.empty()) {
    auto checked = bridge::loopback_origin(base);
    if (!checked) return make_error(checked.error());
    origin = std::move(*checked);
  }
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->media_base = base.empty() ? std::string(bridge::kDefaultMediaBase) : std::string(base);
    impl_->media_origin = std::move(origin);
  }
  // Windows already open take the new base with their next page load.
  Impl* d = impl_.get();
  auto refresh = [d] {
    for (auto& [label, w] : d->windows) d->install_bridge_script(*w);
  };
  if (d->on_main()) {
    refresh();
  } else {
    d->queue->post(refresh);
  }
  return {};
}

GtkWindow* GtkHost::gtk_window(std::string_view label) const {
  HostWindow* w = impl_->find(label);
  return w ? GTK_WINDOW(w->window) : nullptr;
}

WebKitWebView* GtkHost::web_view(std::string_view label) const {
  HostWindow* w = impl_->find(label);
  return w ? w->view : nullptr;
}

StateManager& GtkHost::state() { return impl_->state; }

void GtkHost::prepare_web_engine() { impl_->set_up_web_context(); }

void GtkHost::set_window_state_observer(std::function<void(const std::string& label)> observer) {
  impl_->state_observer = std::move(observer);
}

bool GtkHost::post(std::function<void()> job) { return impl_->queue->post(std::move(job)); }

bool GtkHost::post_and_wait(std::function<void()> job) { return impl_->run_on_main(job); }

bool GtkHost::on_main_thread() const { return impl_->on_main(); }

void GtkHost::set_command_handler(CommandHandler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->command_handler = std::move(handler);
}

void GtkHost::set_exit_request_handler(ExitRequestHandler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->exit_handler = std::move(handler);
}

void GtkHost::request_exit(int code) {
  if (on_main_thread()) {
    impl_->ask_exit(code, false);
  } else {
    Impl* d = impl_.get();
    post([d, code] { d->ask_exit(code, false); });
  }
}

void GtkHost::request_restart() {
  if (on_main_thread()) {
    impl_->ask_exit(0, true);
  } else {
    Impl* d = impl_.get();
    post([d] { d->ask_exit(0, true); });
  }
}

// The same rule the data folder follows everywhere in the program.
std::optional<std::filesystem::path> GtkHost::app_data_dir() const { return xdg_app_data_dir(); }

std::vector<Monitor> GtkHost::monitors() {
  std::vector<Monitor> out;
  impl_->run_on_main([&out] {
    GdkDisplay* display = gdk_display_get_default();
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
      if (GdkMonitor* m = gdk_display_get_monitor(display, i)) out.push_back(describe(m, i));
    }
  });
  return out;
}

std::optional<Monitor> GtkHost::primary_monitor() {
  std::optional<Monitor> out;
  impl_->run_on_main([&out] {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* m = gdk_display_get_primary_monitor(display);
    int index = 0;
    // X servers without a configured primary output (Xvfb, many single-screen
    // set-ups) still have a first monitor, and that is the one meant.
    if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
    for (int i = 0; m && i < gdk_display_get_n_monitors(display); ++i) {
      if (gdk_display_get_monitor(display, i) == m) index = i;
    }
    if (m) out = describe(m, index);
  });
  return out;
}

std::optional<std::pair<double, double>> GtkHost::cursor_position() {
  std::optional<std::pair<double, double>> out;
  impl_->run_on_main([&out] {
    GdkDisplay* display = gdk_display_get_default();
    // A Wayland client learns the pointer's place only over its own windows.
    if (!GDK_IS_X11_DISPLAY(display)) return;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* m = gdk_display_get_monitor_at_point(display, x, y);
    int s = m ? std::max(1, gdk_monitor_get_scale_factor(m)) : 1;
    out = std::make_pair(static_cast<double>(x) * s, static_cast<double>(y) * s);
  });
  return out;
}

}  // namespace mv::platform
