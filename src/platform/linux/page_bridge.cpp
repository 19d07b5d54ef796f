/*
 * Builds and checks the text that passes between the native side and the page. Scripts for the
 * page are made by filling the bridge template or by wrapping a JSON message in an __emit call,
 * while clipboard answers are plain JSON. URL checks decide where the page may navigate and which
 * media base may enter the content security policy. The functions keep no state between calls, so
 * they need no set order.
 */
#include "platform/linux/page_bridge.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "core/base/percent_encoding.h"
#include "core/ports/events.h"

namespace mv::platform::bridge {
namespace {

using nlohmann::json;

// substr clamps to the length of s, so a text shorter than the prefix compares unequal instead of
// throwing.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// JSON text that is also a safe JavaScript literal: every non-ASCII character
// escaped, so U+2028 and friends can never end a line inside the script.
std::string js_literal(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); }

// The script: the shared bridge (page/bridge.js, embedded at build time as
// @BRIDGE@) over WebKit's script-message channel for JSON commands and our
// own scheme for raw bodies; @MEDIA_BASE@ stands for the JSON literal of the
// media base. It captures postMessage and fetch before any page script runs,
// and only our page in the top frame gets it.
constexpr std::string_view kBridgeTemplate = R"JS((() => {
  'use strict';
  if (window !== window.top) return;
  if (location.protocol !== 'morvanith:' || location.host !== 'app') return;
  if (Object.prototype.hasOwnProperty.call(window, '__MORVANITH__')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.@CHANNEL@;
  if (!channel) return;
  const send = channel.postMessage.bind(channel);
  const nativeFetch = window.fetch.bind(window);
  const mediaBase = @MEDIA_BASE@;
  (@BRIDGE@)({
    sendJson: (cmd, args) => send({ cmd, args }),
    postRaw: (cmd, body, headers) => nativeFetch('morvanith://app/__invoke/' + encodeURIComponent(cmd), {
      method: 'POST', body, headers, cache: 'no-store',
    }),
    rawMarker: '1',
    mediaUrl: (path, scheme) => scheme === 'mvmedia' ? mediaBase + encodeURIComponent(path)
      : scheme + '://localhost/' + encodeURIComponent(path),
    ready: Promise.resolve(),
  });
})();
)JS";

// The search resumes behind the inserted text, so a replacement that contains the marker is not
// expanded again. The marker must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// The && guard turns the call into a no-op in a document where the bridge was not installed.
std::string emit_call(const json& message) {
  return "window.__MORVANITH__&&window.__MORVANITH__.__emit(" + js_literal(message) + ");";
}

// A path is bytes; the page's channel carries text. Whatever is not UTF-8
// travels percent-encoded, and the import decodes it back.
json carried_paths(const std::vector<std::string>& paths) {
  // Starts as an array, so that an empty list is written as [] and not as null.
  json carried = json::array();
  for (const std::string& path : paths) carried.push_back(percent_encode_invalid_utf8(path));
  return carried;
}

// Refuses empty text too, so that std::stoi in loopback_origin has at least one digit to read.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Leading slashes are dropped before one is put back: "notes", "/notes" and "//notes" all give the
// same URL, and an empty route gives the origin with a bare slash.
std::string page_url(std::string_view route) {
  while (starts_with(route, "/")) route.remove_prefix(1);
  return std::string(kAppOrigin) + "/" + std::string(route);
}

bool is_app_url(std::string_view uri) {
  if (!starts_with(uri, kAppOrigin)) return false;
  std::string_view rest = uri.substr(kAppOrigin.size());
  // "morvanith://app" alone, or followed by a path, query or fragment; not
  // "morvanith://app.evil" or "morvanith://app:1".
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

bool navigation_allowed(std::string_view uri) {
  if (is_app_url(uri)) return true;
  if (uri == "about:blank" || uri == "about:srcdoc") return true;
  if (starts_with(uri, "blob:")) return is_app_url(uri.substr(5));
  return false;
}

std::string bridge_script(std::string_view media_base) {
  std::string script(kBridgeTemplate);
  replace_all(script, "@CHANNEL@", kInvokeChannel);
  // js_literal brings its own quotes, which is why the template has none around this marker.
  replace_all(script, "@MEDIA_BASE@", js_literal(std::string(media_base)));
  // Last: the shared script is nobody's template.
  const std::span<const std::uint8_t> shared = page_bridge_js();
  const std::string_view marker = "@BRIDGE@";
  // Replaces by position and just once, so marker-like text inside the shared script stays as it
  // is. The template must contain the marker: with npos, replace would throw.
  script.replace(script.find(marker), marker.size(), reinterpret_cast<const char*>(shared.data()), shared.size());
  return script;
}

Result<std::string> event_script(std::string_view event, std::string_view payload_json) {
  if (!validate_event_name(event)) return make_error("illegal event name: " + std::string(event));
  // With exceptions turned off, bad JSON comes back as a discarded value. The payload is parsed
  // and written out again, not pasted in, so that it gets js_literal's escaping.
  json payload = json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return make_error("the payload of event " + std::string(event) + " is not JSON");
  return emit_call(json{{"event", std::string(event)}, {"payload", std::move(payload)}});
}

std::string drag_drop_script(DragKind kind, double x, double y, const std::vector<std::string>& paths) {
  // Indexed by the numeric value of DragKind, so the order here must match the enum, and a new
  // kind needs its name here.
  static constexpr const char* kNames[] = {"enter", "over", "drop", "leave"};
  json drag = {{"type", kNames[static_cast<int>(kind)]}};
  if (kind != DragKind::Leave) drag["position"] = {{"x", x}, {"y", y}};
  if (kind == DragKind::Drop) {
    drag["paths"] = carried_paths(paths);
  }
  return emit_call(json{{"dragDrop", std::move(drag)}});
}

// A plain dump throws on invalid UTF-8; carried_paths has already encoded such bytes, so odd file
// names get through.
std::string clipboard_paths_json(const std::vector<std::string>& paths) {
  return json{{"paths", carried_paths(paths)}}.dump();
}

std::string clipboard_image_json(std::string_view mime, std::string_view base64) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"image/png", "clipboard.png"}, {"image/jpeg", "clipboard.jpg"},
      {"image/gif", "clipboard.gif"}, {"image/webp", "clipboard.webp"}};
  // A type outside the table keeps this name, without an extension.
  std::string name = "clipboard";
  for (const auto& [type, file] : kNames) {
    if (type == mime) name = file;
  }
  return json{{"image", {{"mime", std::string(mime)}, {"name", name}, {"base64", std::string(base64)}}}}.dump();
}

// The order of kTaken decides, not the order of the offer: for "image/jpeg" followed by
// "image/png" the result is "image/png". Types are compared exactly, including case.
std::optional<std::string> clipboard_image_target(const std::vector<std::string>& offered) {
  static constexpr std::string_view kTaken[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};
  for (std::string_view type : kTaken) {
    for (const std::string& o : offered) {
      if (o == type) return o;
    }
  }
  return std::nullopt;
}

Result<std::string> loopback_origin(std::string_view base) {
  constexpr std::string_view kHttp = "http://";
  if (!starts_with(base, kHttp)) return make_error("the media base must be a plain http address");
  std::string_view rest = base.substr(kHttp.size());
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return make_error("the media base needs a path ending in /");
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = rest.substr(slash);
  if (path.back() != '/') return make_error("the media base needs a path ending in /");
  for (char c : path) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '?' || c == '#') {
      return make_error("the media base path holds a character it may not");
    }
  }
  // Searched from the right because an IPv6 host has colons of its own: "[::1]:80" splits into
  // "[::1]" and "80".
  std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return make_error("the media base needs a port");
  std::string_view host = authority.substr(0, colon);
  std::string_view port = authority.substr(colon + 1);
  if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") {
    return make_error("the media base must be on a loopback address");
  }
  // At most five digits means at most 99999, which fits an int, so the conversion below cannot
  // overflow; the range test then removes 0 and 65536 upwards.
  if (!all_digits(port) || port.size() > 5) return make_error("the media base has no usable port");
  int number = std::stoi(std::string(port));
  if (number == 0 || number > 65535) return make_error("the media base has no usable port");
  return std::string(kHttp) + std::string(authority);
}

// The origin is pasted in unchecked, so pass one that loopback_origin returned; a space or
// semicolon in it would change the policy. Without an origin, the media server's address stays
// blocked for images, media and fetches.
std::string content_security_policy(const std::optional<std::string>& media_origin) {
  std::string media = "'self' mvmedia: data: blob:";
  std::string connect = "'self' mvmedia:";
  if (media_origin) {
    media += " " + *media_origin;
    connect += " " + *media_origin;
  }
  return "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src " + media +
         "; media-src " + media + "; connect-src " + connect +
         "; font-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::optional<std::string> out = mv::percent_decode(text);
  // A decoded "%00" would end the path early in any C call that takes it.
  if (out && out->find('\0') != std::string::npos) return std::nullopt;
  return out;
}

std::vector<std::string> paths_from_uri_list(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    constexpr std::string_view kFile = "file://";
    if (line.size() < kFile.size()) continue;
    std::string scheme(line.substr(0, kFile.size()));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != kFile) continue;
    std::string_view rest = line.substr(kFile.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) continue;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") continue;  // another machine's file is no path here
    // The slash itself is kept, so each path that comes out is absolute.
    if (auto path = percent_decode(rest.substr(slash))) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace mv::platform::bridge
