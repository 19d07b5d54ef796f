// The insides of GtkHost, shared by its source files: gtk_host.cpp (the
// loop, posting, exit and restart, monitors), gtk_host_windows.cpp (windows,
// their events and file drops), gtk_host_page.cpp (schemes, the command
// channel, events to the pages) and gtk_host_downloads.cpp (the page's
// downloads).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/gtk_host.h"
#include "platform/linux/main_queue.h"

namespace mv::platform {

// One window and its web view. Owned by Impl::windows; lives until GTK
// destroys the window.
struct HostWindow {
  GtkHost::Impl* host = nullptr;
  std::uint64_t id = 0;  // tells apart two windows that had the same label
  std::string label;
  WindowOptions options;
  WindowEventHandler handler;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  bool focused = false;
  // On screen only while all three hold: GTK mapped it, the X server says it
  // is mapped (another client may unmap it behind GTK's back) and nobody
  // minimised it.
  bool mapped = false;
  bool server_mapped = false;
  bool minimised = false;
  bool on_screen() const { return mapped && server_mapped && !minimised; }
  // A layer surface (Wayland) sits where its anchors put it: the program's
  // positions are not used, nor its sizes for one that fills its monitor.
  PopupPlacement layer = PopupPlacement::Free;
  // Its web process ended and the page was not loaded again yet: no new view
  // may join that process.
  bool page_dead = false;
  bool dragging = false;  // an outside file drag is over the view
  bool dropping = false;  // its data has been asked for
};

struct GtkHost::Impl {
  GtkHostOptions options;
  StateManager state;
  std::thread::id main_thread;
  std::shared_ptr<MainQueue> queue;
  // Expires with the host: asynchronous GIO callbacks check it before use.
  std::shared_ptr<int> life = std::make_shared<int>(0);
  GMainLoop* loop = nullptr;
  // Exists only while a window does: the web engine's processes, its
  // libraries' working memory and threads cost nothing between reminders.
  WebKitWebContext* web_context = nullptr;
  guint release_source = 0;  // the pending release after the last window

  // ---- any thread, under `mutex` ----
  mutable std::mutex mutex;
  // Every live window by label, with whether it is on screen; read by
  // window_exists / window_visible without touching GTK.
  std::map<std::string, bool, std::less<>> visible_by_label;
  CommandHandler command_handler;
  std::map<std::string, SchemeHandler, std::less<>> scheme_handlers;
  ExitRequestHandler exit_handler;
  std::string media_base{"mvmedia://localhost/"};
  std::optional<std::string> media_origin;

  // ---- main thread ----
  std::map<std::string, std::unique_ptr<HostWindow>, std::less<>> windows;
  std::vector<std::string> web_schemes;  // registered with each new web context
  std::uint64_t next_window_id = 1;
  std::function<void(const std::string& label)> state_observer;
  bool ending = false;         // an exit went through; the loop stops (or never starts)
  bool shutting_down = false;  // the loop has stopped; windows are being torn down
  bool restart = false;
  int exit_code = 0;
  std::vector<std::string> argv;  // as the process was started
  std::string executable;         // the program's path at start

  bool on_main() const { return std::this_thread::get_id() == main_thread; }
  // Runs `fn` on the main thread and waits; inline when already there.
  bool run_on_main(const std::function<void()>& fn);
  HostWindow* find(std::string_view label) const;

  // gtk_host.cpp
  void ask_exit(std::optional<int> code, bool then_restart);
  void end_loop(int code);

  // gtk_host_windows.cpp
  Status build(const WindowOptions& options, WindowEventHandler handler);
  void note_visibility(const HostWindow& w);
  void tell_state(const std::string& label) const {
    if (state_observer) state_observer(label);
  }
  void page_died(HostWindow& w, WebKitWebProcessTerminationReason reason);
  void forget(HostWindow* w);

  // gtk_host_page.cpp
  // Creates the context for the first window, with every scheme asked for so far.
  void set_up_web_context();
  // After the last window is gone: lets the context go, so the engine's
  // processes end, and hands freed memory back to the system.
  void schedule_web_context_release();
  void release_web_context();
  void ensure_web_scheme(const std::string& scheme);
  void install_bridge_script(HostWindow& w);
  void attach_bridge(HostWindow& w);
  void detach_bridge(HostWindow& w);
  void evaluate(HostWindow& w, const std::string& script);
  void deliver_event(const std::optional<std::string>& label, const std::string& script);

  // gtk_host_downloads.cpp
  void watch_downloads();
};

}  // namespace mv::platform
