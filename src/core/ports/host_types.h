// The values that travel between the program and the host: window options
// and events, monitors, colours, the pages' commands and the custom scheme's
// requests and responses. Pure code that only handles these values includes
// this header, not the whole host interface (core/ports/host.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/result.h"

namespace mv::platform {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Where a popup sits on its monitor when the window system places popups
// itself (a Wayland layer surface). Elsewhere the window goes where the
// program moves it and this is not read.
enum class PopupPlacement {
  Free,
  BottomRight,  // in the corner of the usable area, `placement_margin` from its edges
  FullMonitor,  // over the whole monitor, panels included
};

// How a window is built. Sizes are logical pixels.
struct WindowOptions {
  std::string label;
  std::string route;  // page address under the app origin, e.g. "index.html#/hud"
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;     // only honoured where a compositor runs
  bool always_on_top = false;
  bool all_workspaces = false;
  bool skip_taskbar = false;
  bool focused = true;          // takes the focus when first shown
  bool visible = true;          // shown when built
  bool center = false;
  bool shadow = true;
  bool file_drop = true;        // drag-and-drop events reach the page
  bool popup = false;           // a notification-style window: no focus on map, utility type
  // When the page's process dies (a crash, the out-of-memory killer): close
  // the window as a user's close would, instead of loading the page again.
  bool close_when_page_dies = false;
  PopupPlacement placement = PopupPlacement::Free;
  double placement_margin = 0;
  std::optional<Rgba> background;
};

enum class WindowEvent { FocusGained, FocusLost, Destroyed };

// Called on the main thread for each event of the window it was attached to.
// A handler belongs to one window instance: it never hears about a later
// window that happens to reuse the label.
using WindowEventHandler = std::function<void(WindowEvent)>;

// Physical pixels.
struct Monitor {
  std::string name;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  std::int32_t work_x = 0, work_y = 0;
  std::uint32_t work_width = 0, work_height = 0;
  double scale = 1.0;
};

// One command from a page.
struct Invocation {
  std::string window_label;
  std::string command;
  std::string args_json;                        // the argument object ("{}" when none)
  std::optional<std::string> raw_body;          // the raw-body form
  std::map<std::string, std::string> headers;   // lower-case names (raw-body form)
};

// Answers a command exactly once, from any thread: the JSON text of the
// result, or an error text the page receives unchanged.
using CommandResponder = std::function<void(Result<std::string>)>;
using CommandHandler = std::function<void(Invocation, CommandResponder)>;

struct SchemeRequest {
  std::string method;
  std::string uri;   // the whole address
  std::string path;  // decoded path part, with its leading "/"
  std::map<std::string, std::string> headers;  // lower-case names
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  // The body: bytes in memory, or a file range streamed by the host.
  std::string body;
  std::optional<std::filesystem::path> file;
  std::uint64_t file_offset = 0;
  std::uint64_t file_length = 0;
};

// Answers a scheme request exactly once, from any thread.
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

// Decides an exit request: `code` is set when the program itself asked to end
// (or restart) with a code, empty when the last window was closed. Return
// false to refuse.
using ExitRequestHandler = std::function<bool(std::optional<int> code)>;

}  // namespace mv::platform
