/*
 * Decides whether popups can be Wayland layer surfaces and sets them up as such.
 * choose_gdk_backends() combines the session, the desktop's name and a probe of the compositor's
 * registry into a GDK backend list. Once GTK runs on that choice, make_layer_surface() anchors a
 * window according to its placement, and take_keyboard_on_click() later loosens the keyboard mode
 * that it set to none.
 */
#include "platform/linux/layer_shell_popup.h"

#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <wayland-client.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/linux/wayland_idle.h"
#include "platform/linux/wayland_roundtrip.h"

namespace mv::platform {
namespace {

constexpr const char* kLayerShellInterface = "zwlr_layer_shell_v1";

// Only ASCII letters are folded. "GNOME-Classic" matches through the "gnome-" prefix, while KDE
// has to match as a whole.
bool names_gnome_or_kde(std::string_view desktop) {
  std::string lower;
  for (char c : desktop) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "gnome" || lower.rfind("gnome-", 0) == 0 || lower == "kde";
}

void on_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, kLayerShellInterface) == 0) *static_cast<bool*>(data) = true;
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {&on_global, &on_global_remove};

// Rounds to whole pixels within 0 to 10000: 12.5 gives 13, while NaN, infinities and negative
// values give 0.
int margin_pixels(double logical) {
  if (!std::isfinite(logical) || logical <= 0) return 0;
  return logical > 10000 ? 10000 : static_cast<int>(std::lround(logical));
}

}  // namespace

bool desktop_keeps_xwayland_popups(const EnvLookup& env) {
  auto desktops = env("XDG_CURRENT_DESKTOP");
  if (!desktops) return false;
  std::string_view rest = *desktops;
  // Tests one colon-separated entry per turn. For "ubuntu:GNOME", "ubuntu" fails, seven characters
  // are dropped and "GNOME" matches. Without a colon, substr takes all that is left, and the loop
  // ends there.
  while (true) {
    auto colon = rest.find(':');
    if (names_gnome_or_kde(rest.substr(0, colon))) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

std::string choose_gdk_backends(const EnvLookup& env, const std::function<bool()>& offers_layer_shell) {
  if (!is_wayland_session(env) || desktop_keeps_xwayland_popups(env) || !offers_layer_shell()) return "x11";
  return "wayland,x11";
}

bool compositor_offers_layer_shell(const std::optional<std::string>& display) {
  // A compositor that timed out once is not asked again, which spares later calls the same wait.
  if (compositor_found_silent()) return false;
  wl_display* d = wl_display_connect(display ? display->c_str() : nullptr);
  if (!d) return false;
  bool offered = false;
  wl_registry* registry = wl_display_get_registry(d);
  wl_registry_add_listener(registry, &kRegistryListener, &offered);
  const RoundTrip answer = roundtrip_within(d);
  if (answer == RoundTrip::timed_out) report_silent_compositor();
  // The listener may have set the flag before the round trip failed; a partial answer counts as
  // no.
  if (answer != RoundTrip::answered) offered = false;
  wl_registry_destroy(registry);
  wl_display_disconnect(d);
  return offered;
}

PopupPlacement make_layer_surface(GtkWindow* window, const WindowOptions& options) {
  if (options.placement == PopupPlacement::Free || !gtk_layer_is_supported()) return PopupPlacement::Free;
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, options.label.c_str());
  // Above full-screen programs too, as a reminder must be.
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
  if (options.placement == PopupPlacement::BottomRight) {
    const int margin = margin_pixels(options.placement_margin);
    for (GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_BOTTOM, GTK_LAYER_SHELL_EDGE_RIGHT}) {
      gtk_layer_set_anchor(window, edge, TRUE);
      gtk_layer_set_margin(window, edge, margin);
    }
    // Panels keep their room: the margin counts from the usable area.
    gtk_layer_set_exclusive_zone(window, 0);
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  } else {
    for (GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                                   GTK_LAYER_SHELL_EDGE_BOTTOM}) {
      gtk_layer_set_anchor(window, edge, TRUE);
    }
    // -1: laid over panels as well, not beside them.
    gtk_layer_set_exclusive_zone(window, -1);
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  }
  return options.placement;
}

void take_keyboard_on_click(GtkWindow* window, GtkWidget* content) {
  if (!gtk_layer_is_layer_window(window)) return;
  gtk_widget_add_events(content, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(content, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto* w = static_cast<GtkWindow*>(data);
                     // Only the first press changes the mode; later ones find it already on
                     // demand.
                     if (gtk_layer_get_keyboard_mode(w) == GTK_LAYER_SHELL_KEYBOARD_MODE_NONE) {
                       gtk_layer_set_keyboard_mode(w, GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
                     }
                     // FALSE lets the press travel on, so the click that wakes the keyboard still
                     // reaches other handlers.
                     return FALSE;
                   }),
                   window);
}

}  // namespace mv::platform
