// Windows: building them from WindowOptions, their focus, map and destroy
// events, showing, placing and closing them (also when their page asks), and
// outside file drops on their web views.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/linux/gtk_host_impl.h"
#include "platform/linux/layer_shell_popup.h"
#include "platform/linux/page_bridge.h"

namespace mv::platform {
namespace {

int logical_length(double v) {
  if (!std::isfinite(v) || v < 1) return 1;
  return v > 100000 ? 100000 : static_cast<int>(std::lround(v));
}

std::string css_colour(Rgba c) {
  char alpha[16];
  auto res = std::to_chars(alpha, alpha + sizeof(alpha), c.a / 255.0, std::chars_format::fixed, 3);
  return "rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::string(alpha, res.ptr) + ")";
}

GdkRGBA gdk_colour(Rgba c) { return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0}; }

void paint_window_background(GtkWidget* window, const std::string& colour) {
  GtkCssProvider* css = gtk_css_provider_new();
  std::string rule = "window { background-color: " + colour + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// ---- window signals ----

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  if (!w->focused) {
    w->focused = true;
    if (w->handler) w->handler(WindowEvent::FocusGained);
  }
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  if (w->focused) {
    w->focused = false;
    if (w->handler) w->handler(WindowEvent::FocusLost);
  }
  return FALSE;
}

void on_map(GtkWidget*, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  w->mapped = true;
  w->host->note_visibility(*w);
}

void on_unmap(GtkWidget*, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  w->mapped = false;
  w->server_mapped = false;
  w->host->note_visibility(*w);
}

// What the X server reports, which includes other clients unmapping the
// window (xdotool, a window manager's minimise); GTK's own map state never
// hears of those.
gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  w->server_mapped = true;
  w->host->note_visibility(*w);
  return FALSE;
}

gboolean on_unmap_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  w->server_mapped = false;
  w->host->note_visibility(*w);
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  w->minimised = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  w->host->note_visibility(*w);
  return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  w->host->page_died(*w, reason);
}

// Another client destroyed our toplevel (XDestroyWindow, `xdotool
// windowclose`). Left to GDK, the window's X resources vanish under GTK and
// WebKit, which then trip over a missing frame clock; tearing the widget
// down first, while GDK still has everything, ends it like a close. The X
// errors of that teardown (the window is gone already) are trapped.
GdkFilterReturn on_raw_x_event(GdkXEvent* raw, GdkEvent*, gpointer data) {
  auto* xevent = static_cast<XEvent*>(raw);
  auto* w = static_cast<HostWindow*>(data);
  if (xevent->type != DestroyNotify) return GDK_FILTER_CONTINUE;
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  if (!gdk || xevent->xdestroywindow.window != gdk_x11_window_get_xid(gdk)) return GDK_FILTER_CONTINUE;
  gtk_widget_destroy(w->window);
  return GDK_FILTER_REMOVE;
}

// KWin stacks an active full-screen window above every keep-above one, so a
// popup under it is mapped but unseen, and clicks on its place reach the
// full-screen program. KWin's critical-notification type stands above that
// layer, takes no focus and keeps the place the program asks for (its
// on-screen-display type, also above, is placed by KWin itself). It comes
// first in the window's types; other window managers skip a type they do
// not know and take the next, the utility type GTK set from the hint.
void prefer_critical_notification_type(GdkWindow* gdk) {
  GdkDisplay* display = gdk_window_get_display(gdk);
  Atom types[2] = {gdk_x11_get_xatom_by_name_for_display(display, "_KDE_NET_WM_WINDOW_TYPE_CRITICAL_NOTIFICATION"),
                   gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_WINDOW_TYPE_UTILITY")};
  XChangeProperty(GDK_DISPLAY_XDISPLAY(display), gdk_x11_window_get_xid(gdk),
                  gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(types), 2);
}

// Runs after GTK's own realize, which set the type from the hint.
void on_realize(GtkWidget* widget, gpointer data) {
  if (GdkWindow* gdk = gtk_widget_get_window(widget); gdk && GDK_IS_X11_WINDOW(gdk)) {
    gdk_window_add_filter(gdk, on_raw_x_event, data);
    if (static_cast<HostWindow*>(data)->options.popup) prefer_critical_notification_type(gdk);
  }
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  w->host->forget(w);
}

// The page asked to close its window (window.close(), as a popup's "Close"
// does): the window goes as when the user closes it. Destroying the view
// inside its own signal is left to the next turn of the loop.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  GtkHost::Impl* host = w->host;
  std::string label = w->label;
  std::uint64_t id = w->id;
  host->queue->post([host, label, id] {
    HostWindow* current = host->find(label);
    if (current && current->id == id) gtk_widget_destroy(current->window);
  });
}

// ---- outside file drops ----
// Only drags from other programs that carry a uri-list are taken over; drags
// inside the page stay WebKit's.

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool is_outside_file_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
  }
  return false;
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  if (!w->dragging && !is_outside_file_drag(context)) return FALSE;
  auto kind = w->dragging ? bridge::DragKind::Over : bridge::DragKind::Enter;
  w->dragging = true;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  w->host->evaluate(*w, bridge::drag_drop_script(kind, x, y, {}));
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  if (!w->dragging) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends a leave just before every drop; only a leave that no drop
  // follows in the same dispatch is the user taking the files away.
  GtkHost::Impl* host = w->host;
  std::string label = w->label;
  std::uint64_t id = w->id;
  host->queue->post([host, label, id] {
    HostWindow* current = host->find(label);
    if (!current || current->id != id || !current->dragging || current->dropping) return;
    current->dragging = false;
    host->evaluate(*current, bridge::drag_drop_script(bridge::DragKind::Leave, 0, 0, {}));
  });
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  if (!w->dragging) return FALSE;
  w->dropping = true;
  gtk_drag_get_data(widget, context, uri_list_atom(), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection,
                           guint, guint time, gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  if (!w->dropping) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  w->dropping = false;
  w->dragging = false;
  std::vector<std::string> paths;
  const guchar* bytes = gtk_selection_data_get_data(selection);
  gint length = gtk_selection_data_get_length(selection);
  if (bytes && length > 0) {
    paths = bridge::paths_from_uri_list(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
  }
  gtk_drag_finish(context, TRUE, FALSE, time);
  w->host->evaluate(*w, bridge::drag_drop_script(bridge::DragKind::Drop, x, y, paths));
}

// ---- where a view may go ----

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Main frame and subframes alike: only our own origin may load, so the
      // bridge never meets a document of another origin.
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && bridge::navigation_allowed(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The engine's own menu would offer to copy or save a picture's address, and
// a stored picture's loopback address carries the media server's secret; the
// page has no use for anything on it (keys still cut, copy and paste).
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

guint32 event_time_for(GtkWidget* window) {
  guint32 t = gtk_get_current_event_time();
  if (t != GDK_CURRENT_TIME) return t;
  // Called from a posted job there is no current event; a fresh server
  // timestamp lets the window manager treat this as the user's request.
  GdkWindow* gw = gtk_widget_get_window(window);
  if (gw && GDK_IS_X11_WINDOW(gw)) return gdk_x11_get_server_time(gw);
  return GDK_CURRENT_TIME;
}

}  // namespace

Status GtkHost::Impl::build(const WindowOptions& o, WindowEventHandler handler) {
  if (o.label.empty()) return make_error("a window needs a label");
  if (ending) return make_error("the program is ending");
  if (windows.count(o.label)) return make_error("a window labelled \"" + o.label + "\" already exists");

  auto w = std::make_unique<HostWindow>();
  w->host = this;
  w->id = next_window_id++;
  w->label = o.label;
  w->options = o;
  w->handler = std::move(handler);

  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gw = GTK_WINDOW(win);
  w->window = win;
  gtk_window_set_title(gw, o.title.c_str());
  w->layer = make_layer_surface(gw, o);
  int width = logical_length(o.width);
  int height = logical_length(o.height);
  gtk_window_set_default_size(gw, width, height);
  if (w->layer == PopupPlacement::FullMonitor) {
    // The compositor sizes it to the output it chose.
  } else if (!o.resizable) {
    gtk_window_set_resizable(gw, FALSE);
    // A fixed-size window takes its size from what it asks for.
    gtk_widget_set_size_request(win, width, height);
  } else if (o.min_width || o.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = o.min_width ? logical_length(*o.min_width) : 1;
    geometry.min_height = o.min_height ? logical_length(*o.min_height) : 1;
    gtk_window_set_geometry_hints(gw, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(gw, o.decorations);
  if (o.center) gtk_window_set_position(gw, GTK_WIN_POS_CENTER);
  // Set before the window is mapped, so they are part of the first
  // _NET_WM_STATE the window manager sees.
  gtk_window_set_keep_above(gw, o.always_on_top);
  if (o.all_workspaces) gtk_window_stick(gw);
  gtk_window_set_skip_taskbar_hint(gw, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(gw, o.skip_taskbar);
  if (o.popup) {
    // A reminder must never take the keyboard from what the user is typing
    // into: no focus when mapped, none when clicked.
    gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_accept_focus(gw, FALSE);
  }
  gtk_window_set_focus_on_map(gw, o.focused && !o.popup);

  // Transparency needs a compositor and an RGBA visual; without them the
  // window is opaque in its background colour (else white).
  GdkScreen* screen = gtk_widget_get_screen(win);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  bool transparent = o.transparent && rgba && gdk_screen_is_composited(screen);
  Rgba background = o.background.value_or(Rgba{255, 255, 255, 255});
  if (transparent) {
    gtk_widget_set_visual(win, rgba);
    gtk_widget_set_app_paintable(win, TRUE);
    background = Rgba{0, 0, 0, 0};
  } else {
    background.a = 255;
  }
  paint_window_background(win, css_colour(background));

  WebKitSettings* settings = webkit_settings_new();
  // Accelerated compositing off: measured to cut idle CPU about fourfold and
  // memory by ~100 MB per view where X has no GPU behind it.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The exercise stage starts videos and cues on its own.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // Its own manager per view: the reply signal does not say which view sent
  // the message, the manager does.
  w->content = webkit_user_content_manager_new();
  set_up_web_context();
  // Every window shows our one embedded page, so one web process serves them
  // all (a second one cost ~47 MiB). A view joins the process of a live one;
  // the process ending ends every page in it, and each window then recovers
  // as its own rule says (page_died).
  WebKitWebView* related = nullptr;
  for (const auto& [label, other] : windows) {
    if (other->view && !other->page_dead) {
      related = other->view;
      break;
    }
  }
  w->view = WEBKIT_WEB_VIEW(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings,
                                                   "user-content-manager", w->content, "website-policies",
                                                   policies, nullptr)
                                    : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings",
                                                   settings, "user-content-manager", w->content,
                                                   "website-policies", policies, nullptr));
  g_object_unref(settings);
  g_object_unref(policies);
  g_object_unref(w->content);  // the view holds it from here on
  GdkRGBA view_background = gdk_colour(background);
  webkit_web_view_set_background_color(w->view, &view_background);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(w->view));
  gtk_widget_show(GTK_WIDGET(w->view));
  if (w->layer == PopupPlacement::FullMonitor) take_keyboard_on_click(gw, GTK_WIDGET(w->view));

  attach_bridge(*w);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w.get());
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), w.get());
  g_signal_connect(w->view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), w.get());
  g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w.get());
  if (o.file_drop) {
    g_signal_connect(w->view, "drag-motion", G_CALLBACK(on_drag_motion), w.get());
    g_signal_connect(w->view, "drag-leave", G_CALLBACK(on_drag_leave), w.get());
    g_signal_connect(w->view, "drag-drop", G_CALLBACK(on_drag_drop), w.get());
    g_signal_connect(w->view, "drag-data-received", G_CALLBACK(on_drag_data_received), w.get());
  }
  g_signal_connect(win, "focus-in-event", G_CALLBACK(on_focus_in), w.get());
  g_signal_connect(win, "focus-out-event", G_CALLBACK(on_focus_out), w.get());
  g_signal_connect(win, "map", G_CALLBACK(on_map), w.get());
  g_signal_connect(win, "unmap", G_CALLBACK(on_unmap), w.get());
  g_signal_connect(win, "map-event", G_CALLBACK(on_map_event), w.get());
  g_signal_connect(win, "unmap-event", G_CALLBACK(on_unmap_event), w.get());
  g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), w.get());
  g_signal_connect(win, "realize", G_CALLBACK(on_realize), w.get());
  g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), w.get());

  {
    std::lock_guard<std::mutex> lock(mutex);
    visible_by_label[o.label] = false;
  }
  HostWindow& ref = *w;
  windows.emplace(o.label, std::move(w));
  webkit_web_view_load_uri(ref.view, bridge::page_url(o.route).c_str());
  tell_state(o.label);
  if (o.visible) gtk_widget_show(win);
  return {};
}

void GtkHost::Impl::note_visibility(const HostWindow& w) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = visible_by_label.find(w.label); it != visible_by_label.end()) it->second = w.on_screen();
  }
  tell_state(w.label);
}

void GtkHost::Impl::page_died(HostWindow& w, WebKitWebProcessTerminationReason reason) {
  // Only we terminate a web process through the API, and then on purpose.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  std::fprintf(stderr, "[Morvanith] the page of the window \"%s\" stopped (%s)\n", w.label.c_str(),
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "crashed");
  w.page_dead = true;
  // Not from inside the view's own signal: the window may go away.
  GtkHost::Impl* host = this;
  std::string label = w.label;
  std::uint64_t id = w.id;
  queue->post([host, label, id] {
    HostWindow* current = host->find(label);
    if (!current || current->id != id || host->ending) return;
    if (current->options.close_when_page_dies) {
      gtk_widget_destroy(current->window);
    } else {
      // Loads in a new process, which the next window joins.
      webkit_web_view_reload(current->view);
      current->page_dead = false;
    }
  });
}

void GtkHost::Impl::forget(HostWindow* w) {
  detach_bridge(*w);
  if (GdkWindow* gdk = gtk_widget_get_window(w->window)) gdk_window_remove_filter(gdk, on_raw_x_event, w);
  g_signal_handlers_disconnect_by_data(w->window, w);
  g_signal_handlers_disconnect_by_data(w->view, w);
  WindowEventHandler handler = std::move(w->handler);
  {
    std::lock_guard<std::mutex> lock(mutex);
    visible_by_label.erase(w->label);
  }
  auto it = windows.find(w->label);
  std::string label = w->label;
  if (it != windows.end() && it->second.get() == w) windows.erase(it);  // frees w
  tell_state(label);
  if (handler) handler(WindowEvent::Destroyed);
  if (windows.empty()) schedule_web_context_release();
  if (windows.empty() && !shutting_down && !ending) ask_exit(std::nullopt, false);
}

// ---- GtkHost window operations ----

Status GtkHost::build_window(const WindowOptions& options, WindowEventHandler on_event) {
  Status result = make_error("the program is ending");
  impl_->run_on_main([&] { result = impl_->build(options, std::move(on_event)); });
  return result;
}

bool GtkHost::window_exists(std::string_view label) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->visible_by_label.find(label) != impl_->visible_by_label.end();
}

bool GtkHost::window_visible(std::string_view label) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->visible_by_label.find(label);
  return it != impl_->visible_by_label.end() && it->second;
}

void GtkHost::close_window(std::string_view label) {
  impl_->run_on_main([&] {
    if (HostWindow* w = impl_->find(label)) gtk_widget_destroy(w->window);
  });
}

void GtkHost::show_without_focus(std::string_view label) {
  impl_->run_on_main([&] {
    HostWindow* w = impl_->find(label);
    if (!w) return;
    GtkWindow* gw = GTK_WINDOW(w->window);
    gtk_window_set_focus_on_map(gw, FALSE);
    gtk_window_set_keep_above(gw, TRUE);
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    if (!gtk_widget_get_visible(w->window)) {
      gtk_widget_show(w->window);
    } else if (!w->on_screen()) {
      // Unmapped or minimised by someone else while GTK still counts it as
      // shown: ask the server to map it again.
      gtk_window_deiconify(gw);
      if (gdk) gdk_window_show(gdk);
    }
    // Raising stacks the window on top without activating it.
    if (gdk) gdk_window_raise(gdk);
  });
}

void GtkHost::show_and_focus(std::string_view label) {
  impl_->run_on_main([&] {
    HostWindow* w = impl_->find(label);
    if (!w) return;
    GtkWindow* gw = GTK_WINDOW(w->window);
    if (!w->options.popup) gtk_window_set_focus_on_map(gw, TRUE);
    gtk_window_deiconify(gw);
    gtk_widget_show(w->window);
    gtk_window_present_with_time(gw, event_time_for(w->window));
    gtk_widget_grab_focus(GTK_WIDGET(w->view));
  });
}

void GtkHost::set_window_position(std::string_view label, std::int32_t x, std::int32_t y) {
  impl_->run_on_main([&] {
    HostWindow* w = impl_->find(label);
    if (!w || w->layer != PopupPlacement::Free) return;
    int s = std::max(1, gtk_widget_get_scale_factor(w->window));
    gtk_window_move(GTK_WINDOW(w->window), static_cast<int>(std::floor(static_cast<double>(x) / s)),
                    static_cast<int>(std::floor(static_cast<double>(y) / s)));
  });
}

void GtkHost::set_window_size(std::string_view label, std::uint32_t width, std::uint32_t height) {
  impl_->run_on_main([&] {
    HostWindow* w = impl_->find(label);
    if (!w || w->layer == PopupPlacement::FullMonitor) return;
    int s = std::max(1, gtk_widget_get_scale_factor(w->window));
    int lw = logical_length(static_cast<double>(width) / s);
    int lh = logical_length(static_cast<double>(height) / s);
    if (!w->options.resizable) gtk_widget_set_size_request(w->window, lw, lh);
    gtk_window_resize(GTK_WINDOW(w->window), lw, lh);
  });
}

}  // namespace mv::platform
