/*
 * Builds the text that passes between the native side and a web page: the script that installs the
 * page's bridge, the calls that deliver events and drops through it, page addresses, the content
 * policy, and the paths found in a dropped URI list. The functions keep no state between calls.
 * The calls made by event_script and drag_drop_script reach the global that bridge_script's text
 * defines, so that script has to run in the page first. loopback_origin reduces a media address to
 * the bare origin that content_security_policy takes.
 */
#include "platform/gtk/page_bridge.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "core/events.h"
#include "core/percent_encoding.h"

namespace mv::platform::bridge {
namespace {

using nlohmann::json;

// substr clamps its length, so a text shorter than the prefix simply compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// JSON text that is also a safe JavaScript literal: every non-ASCII character
// escaped, so U+2028 and friends can never end a line inside the script.
std::string js_literal(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); }

// The script, with @MEDIA_BASE@ standing for the JSON literal of the base.
// It captures postMessage and fetch before any page script runs, and hangs
// everything off one frozen, non-configurable global.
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
  const errorText = (e) => typeof e === 'string' ? e
    : (e && typeof e.message === 'string') ? e.message : String(e);
  const listeners = new Map();
  const dropHandlers = new Set();

  const invoke = (cmd, args) => {
    let text;
    try {
      text = JSON.stringify(args === undefined || args === null ? {} : args);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return Promise.resolve()
      .then(() => send({ cmd: String(cmd), args: text }))
      .catch((e) => { throw errorText(e); });
  };

  const invokeRaw = (cmd, body, headers) => {
    let marked;
    try {
      marked = new Headers(headers || {});
      marked.set('X-Morvanith-Invoke', '1');
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return nativeFetch('morvanith://app/__invoke/' + encodeURIComponent(String(cmd)), {
      method: 'POST', body, headers: marked, cache: 'no-store',
    }).then(
      (r) => r.text().then((t) => {
        if (!r.ok) throw t;
        return t === '' ? null : JSON.parse(t);
      }),
      (e) => { throw errorText(e); });
  };

  const listen = (event, handler) => {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    const name = String(event);
    const entry = { handler };
    let set = listeners.get(name);
    if (!set) {
      set = new Set();
      listeners.set(name, set);
    }
    set.add(entry);
    return Promise.resolve(() => {
      const current = listeners.get(name);
      if (current && current.delete(entry) && current.size === 0) listeners.delete(name);
    });
  };

  const onDragDrop = (handler) => {
    if (typeof handler !== 'function') throw new TypeError('onDragDrop needs a handler function');
    const entry = { handler };
    dropHandlers.add(entry);
    return () => { dropHandlers.delete(entry); };
  };

  const convertFileSrc = (path, scheme) => {
    const name = scheme === undefined ? 'mvmedia' : String(scheme);
    const encoded = encodeURIComponent(String(path));
    return name === 'mvmedia' ? mediaBase + encoded : name + '://localhost/' + encoded;
  };

  const deliver = (set, value) => {
    for (const entry of Array.from(set)) {
      if (!set.has(entry)) continue;
      try {
        entry.handler(value);
      } catch (e) {
        console.error(e);
      }
    }
  };

  const emit = (message) => {
    if (message.dragDrop) {
      deliver(dropHandlers, message.dragDrop);
      return;
    }
    const set = listeners.get(message.event);
    if (set) deliver(set, { event: message.event, payload: message.payload });
  };

  const bridge = { invoke, invokeRaw, listen, convertFileSrc, onDragDrop };
  Object.defineProperty(bridge, '__emit', { value: emit });
  Object.defineProperty(window, '__MORVANITH__', {
    value: Object.freeze(bridge), enumerable: false, configurable: false, writable: false,
  });
})();
)JS";

// Resumes the search behind the inserted text, so a replacement that contains the searched text is
// not expanded again and the loop ends.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// The && guard makes the call do nothing in a document where the bridge was not installed, instead
// of throwing there.
std::string emit_call(const json& message) {
  return "window.__MORVANITH__&&window.__MORVANITH__.__emit(" + js_literal(message) + ");";
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Leading slashes are dropped before one is added, so "index.html" and "/index.html" give the same
// address, and an empty route gives the origin followed by "/".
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
  // The channel name goes in bare behind a dot, so it must be a valid JavaScript identifier. It is
  // filled in before the media base, so a base that happens to contain @CHANNEL@ stays as given.
  replace_all(script, "@CHANNEL@", kInvokeChannel);
  // js_literal brings its own quotes, which is why the template has none around this mark.
  replace_all(script, "@MEDIA_BASE@", js_literal(std::string(media_base)));
  return script;
}

Result<std::string> event_script(std::string_view event, std::string_view payload_json) {
  if (!validate_event_name(event)) return make_error("illegal event name: " + std::string(event));
  // With exceptions switched off, bad text yields a discarded value to test for. Parsing and
  // writing the payload out again also puts it through js_literal's escaping, which pasting the
  // caller's text would skip.
  json payload = json::parse(payload_json, nullptr, false);
  if (payload.is_discarded()) return make_error("the payload of event " + std::string(event) + " is not JSON");
  return emit_call(json{{"event", std::string(event)}, {"payload", std::move(payload)}});
}

std::string drag_drop_script(DragKind kind, double x, double y, const std::vector<std::string>& paths) {
  // Indexed by the enum's numeric value, so the order here must match the order in which DragKind
  // declares its kinds.
  static constexpr const char* kNames[] = {"enter", "over", "drop", "leave"};
  json drag = {{"type", kNames[static_cast<int>(kind)]}};
  if (kind != DragKind::Leave) drag["position"] = {{"x", x}, {"y", y}};
  if (kind == DragKind::Drop) {
    // A path is bytes; the page's channel carries text. Whatever is not
    // UTF-8 travels percent-encoded, and the import decodes it back.
    json carried = json::array();
    // Without this step js_literal would put U+FFFD in place of the invalid bytes, and the path
    // could no longer be recovered.
    for (const std::string& path : paths) carried.push_back(percent_encode_invalid_utf8(path));
    drag["paths"] = std::move(carried);
  }
  return emit_call(json{{"dragDrop", std::move(drag)}});
}

Result<std::string> loopback_origin(std::string_view base) {
  constexpr std::string_view kHttp = "http://";
  if (!starts_with(base, kHttp)) return make_error("the media base must be a plain http address");
  std::string_view rest = base.substr(kHttp.size());
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return make_error("the media base needs a path ending in /");
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = rest.substr(slash);
  // The path starts at the slash just found, so it is never empty and back() is valid; a lone "/"
  // passes.
  if (path.back() != '/') return make_error("the media base needs a path ending in /");
  for (char c : path) {
    auto u = static_cast<unsigned char>(c);
    // Leaves printable ASCII without quotes, backslash, "?" and "#". The page's convertFileSrc
    // appends an encoded file path straight to the base, so a "?" or "#" would push that file path
    // out of the path part.
    if (u <= 0x20 || u >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '?' || c == '#') {
      return make_error("the media base path holds a character it may not");
    }
  }
  // The last colon separates the port, as an IPv6 host has colons of its own: "[::1]:8080" splits
  // into "[::1]" and "8080". Without a port, "[::1]" splits into "[:" and "1]", and the host test
  // refuses it.
  std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return make_error("the media base needs a port");
  std::string_view host = authority.substr(0, colon);
  std::string_view port = authority.substr(colon + 1);
  if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") {
    return make_error("the media base must be on a loopback address");
  }
  // At most five digits keeps std::stoi from overflowing; 99999 gets through here and is refused
  // by the range test below.
  if (!all_digits(port) || port.size() > 5) return make_error("the media base has no usable port");
  int number = std::stoi(std::string(port));
  if (number == 0 || number > 65535) return make_error("the media base has no usable port");
  return std::string(kHttp) + std::string(authority);
}

// Since default-src is 'none', each kind of load has to be listed to work. The media origin is
// inserted as it stands, so it must be a bare origin such as loopback_origin returns. It goes into
// connect-src too, so that scripts can fetch media as well as show it.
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
  // The mv:: qualifier matters: the plain name would call this function again without end.
  std::optional<std::string> out = mv::percent_decode(text);
  // A NUL would end the path early in calls that take a C string: "/a%00b" would be opened as
  // "/a".
  if (out && out->find('\0') != std::string::npos) return std::nullopt;
  return out;
}

std::vector<std::string> paths_from_uri_list(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    // The last line may lack a newline; the list is then emptied, which ends the loop.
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
    // The slash stays in the decoded part, so the path is absolute.
    if (auto path = percent_decode(rest.substr(slash))) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace mv::platform::bridge
