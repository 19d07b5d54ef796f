// Popups as Wayland layer surfaces. A compositor places an ordinary window
// where it likes (sway centres a toolkit's window and focuses it), so on
// desktops that offer the wlr layer-shell protocol (sway and the other
// wlroots compositors, KWin) the program talks Wayland itself and its HUD and
// break overlay become layer surfaces through gtk-layer-shell: on the overlay
// layer, anchored where they belong, never taking the keyboard on their own.
// GNOME offers no layer shell, and KDE's KWin (5.27) gives a layer surface
// the keyboard when it is clicked, whatever the surface asked for; there, and
// in X11 sessions, the program keeps talking X11 (through Xwayland), where
// the window manager honours keep-above, no-focus and the position asked for.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/ports/host_types.h"

extern "C" {
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;
}

namespace mv::platform {

using EnvLookup = std::function<std::optional<std::string>(const char*)>;

// True when XDG_CURRENT_DESKTOP names GNOME or KDE ("GNOME", "ubuntu:GNOME",
// "GNOME-Classic:GNOME", "KDE", any case), whose popups stay X11 windows.
bool desktop_keeps_xwayland_popups(const EnvLookup& env);

// The GDK backends to open, in order: "wayland,x11" (X11 only should the
// Wayland display fail to open after all) in a Wayland session that is
// neither GNOME nor KDE and whose compositor offers layer shell, else "x11".
// The compositor is asked (`offers_layer_shell`) only when the rest holds.
std::string choose_gdk_backends(const EnvLookup& env, const std::function<bool()>& offers_layer_shell);

// One round trip to the compositor ($WAYLAND_DISPLAY, else "wayland-0", when
// `display` is empty): whether its registry lists zwlr_layer_shell_v1. False
// when it cannot be reached or does not answer within kCompositorAnswerLimit
// (one line on standard error then).
bool compositor_offers_layer_shell(const std::optional<std::string>& display = std::nullopt);

// Makes a popup window a layer surface when the window system takes them
// (GDK on Wayland with a layer shell) and the options ask for a placement.
// Call before the window is first shown. Returns the placement now in force:
// Free when the window stays an ordinary one.
//
//   BottomRight   overlay layer, anchored bottom and right with the margin;
//                 its size is the window's size request; no keyboard at all
//   FullMonitor   overlay layer, anchored to all four edges over panels
//                 too; the compositor sizes it to the output; no keyboard
//                 until the user clicks into it (take_keyboard_on_click)
//
// Which output: the compositor's choice (the one in use), since a Wayland
// client cannot learn where the pointer is.
PopupPlacement make_layer_surface(GtkWindow* window, const WindowOptions& options);

// For a full-monitor layer surface: from the first pointer press on
// `content` on, the surface takes the keyboard on demand, so the overlay's
// buttons can be worked from the keyboard once the user has turned to it.
// Asked for from the start, sway 1.7 would hand it the keyboard the moment
// it shows, taking the keys from the window the user types into.
void take_keyboard_on_click(GtkWindow* window, GtkWidget* content);

}  // namespace mv::platform
