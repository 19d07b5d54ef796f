// The page side of the Linux host, as text: the script that gives our own page
// its bridge to the program, the calls that deliver events and file drops to
// it, the content security policy the page is served with, and the rules for
// which addresses a web view may show. No toolkit in here, so all of it is
// tested without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace mv::platform::bridge {

// The page is served from memory under this origin; nothing else ever gets
// the bridge.
inline constexpr std::string_view kAppScheme = "morvanith";
inline constexpr std::string_view kAppOrigin = "morvanith://app";
// The script-message channel that carries JSON commands and their replies.
inline constexpr std::string_view kInvokeChannel = "morvanithInvoke";
// Raw-body commands are POSTed to this path of our origin, then the command name.
inline constexpr std::string_view kInvokePath = "/__invoke/";
// Marks the bridge's raw-body requests (lower case, as the host sees it).
inline constexpr std::string_view kInvokeMarkerHeader = "x-morvanith-invoke";
inline constexpr std::string_view kMediaScheme = "mvmedia";
inline constexpr std::string_view kDefaultMediaBase = "mvmedia://localhost/";

// "morvanith://app/" followed by the route ("index.html#/hud"); a leading "/"
// of the route is dropped.
std::string page_url(std::string_view route);

// Whether the address belongs to our origin (any path, query or fragment).
bool is_app_url(std::string_view uri);

// Whether a frame may navigate to the address: our own origin, the blank
// documents that inherit their parent's origin, and blob addresses our origin
// made (downloads the page offers). Everything else is refused.
bool navigation_allowed(std::string_view uri);

// The shared bridge script (src/page/bridge.js), embedded at build time.
std::span<const std::uint8_t> page_bridge_js();

// The document-start script: defines window.__MORVANITH__ when, and only when,
// the document is our page in the top frame. `media_base` is the prefix that
// convertFileSrc gives "mvmedia" paths.
std::string bridge_script(std::string_view media_base);

// The call that hands an event to the page's listeners: the name must pass
// validate_event_name and the payload must be JSON text.
Result<std::string> event_script(std::string_view event, std::string_view payload_json);

enum class DragKind { Enter, Over, Drop, Leave };
// The call that hands a drag-and-drop event to the page's onDragDrop handlers.
// Positions are CSS pixels in the view; `paths` (bytes, as the file system
// names them) only travel with a drop, each as text: well-formed UTF-8 as it
// is, "%" and the bytes of anything else percent-encoded, which is the form
// the command "import_user_media_path" takes back.
std::string drag_drop_script(DragKind kind, double x, double y, const std::vector<std::string>& paths);

// Checks a media base address (a loopback HTTP server with a secret path
// prefix, ending in "/") and returns its origin, "http://127.0.0.1:PORT".
// Anything that is not plain HTTP on a loopback address is refused: the
// origin goes into the page's content security policy.
Result<std::string> loopback_origin(std::string_view media_base);

// The policy the page is served with: its own origin for script, style and
// commands, inline styles, "mvmedia", data: and blob: for pictures and
// video, and the loopback media origin when there is one. No remote origin.
std::string content_security_policy(const std::optional<std::string>& media_origin);

// The engine hands the page no clipboard files, so when the user pastes into
// the task editor the page asks the host with this command (dashboard only)
// what the clipboard holds. The answer is {"paths": [...]} for copied files
// (a text/uri-list, carried as drops carry theirs), {"image": {"mime",
// "name", "base64"}} for a picture, or {} for nothing the page could import.
inline constexpr std::string_view kClipboardCommand = "read_clipboard_media";
inline constexpr std::string_view kClipboardWindow = "main";
// A picture larger than the media store takes (15 MiB) is refused for its
// size alone, in the user's language: one byte past that limit is all of it
// that needs to cross to the page.
inline constexpr std::size_t kClipboardImageCarried = 15 * 1024 * 1024 + 1;

std::string clipboard_paths_json(const std::vector<std::string>& paths);
std::string clipboard_image_json(std::string_view mime, std::string_view base64);
// The clipboard target a picture is read from as it is: the first of the
// formats the media store takes that the clipboard offers.
std::optional<std::string> clipboard_image_target(const std::vector<std::string>& offered);

// The local file paths of a text/uri-list (file: addresses only), as bytes.
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);

// Percent-decodes an address path; nothing when an escape is malformed or
// decodes to a NUL byte.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace mv::platform::bridge
