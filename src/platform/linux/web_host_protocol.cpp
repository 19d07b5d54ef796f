/*
 * Turns messages into length-prefixed frames and back, and converts the structures they carry to
 * and from JSON. A frame is two big-endian lengths, the JSON text and a raw attachment;
 * encode_frame() builds it, and FrameReader collects received bytes until next() can cut one out.
 * The to_json functions and their from_json counterparts must agree on field names and kinds.
 * Incoming values are checked before they are narrowed or stored, and failures come back as
 * errors.
 */
#include "platform/linux/web_host_protocol.h"

#include <cmath>
#include <utility>

namespace mv::platform::webhost {
namespace {

// Most significant byte first, whatever the machine's own order: 258 goes out as 0, 0, 1, 2.
void put_u32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>((v >> 24) & 0xff));
  out.push_back(static_cast<char>((v >> 16) & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
  out.push_back(static_cast<char>(v & 0xff));
}

// Goes through unsigned char because plain char may be signed: byte 0x80 would otherwise widen to
// 0xffffff80 and overwrite the higher bytes when the parts are joined.
std::uint32_t get_u32(const char* p) {
  auto b = [p](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])); };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

Error missing(const char* name) { return make_error(std::string("web host message: bad or missing \"") + name + "\""); }

// Reads an optional field of the expected kind into `out`; a field of
// another kind is an error, an absent one leaves `out` as it was.
const json* field(const json& object, const char* name) {
  // An explicit null counts as absent, so the read() overloads keep the caller's default for it
  // too.
  auto it = object.find(name);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

Status read(const json& object, const char* name, bool& out) {
  const json* v = field(object, name);
  if (!v) return {};
  if (!v->is_boolean()) return missing(name);
  out = v->get<bool>();
  return {};
}

Status read(const json& object, const char* name, std::string& out) {
  const json* v = field(object, name);
  if (!v) return {};
  if (!v->is_string()) return missing(name);
  out = v->get<std::string>();
  return {};
}

Status read(const json& object, const char* name, double& out) {
  const json* v = field(object, name);
  if (!v) return {};
  if (!v->is_number() || !std::isfinite(v->get<double>())) return missing(name);
  out = v->get<double>();
  return {};
}

// Reads into a local first, so an absent or bad field leaves `out` alone instead of setting it to
// 0.
Status read(const json& object, const char* name, std::optional<double>& out) {
  if (!field(object, name)) return {};
  double value = 0;
  if (Status s = read(object, name, value); !s) return s;
  out = value;
  return {};
}

Status read(const json& object, const char* name, std::map<std::string, std::string>& out) {
  const json* v = field(object, name);
  if (!v) return {};
  if (!v->is_object()) return missing(name);
  // Collected aside, so a non-string value halfway through leaves `out` untouched; a valid object
  // replaces the old map and is not merged into it.
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : v->items()) {
    if (!value.is_string()) return missing(name);
    values[key] = value.get<std::string>();
  }
  out = std::move(values);
  return {};
}

// Returns from the enclosing function on a bad field, rewrapping the error to fit that function's
// own Result type. The do/while makes it a single statement.
#define MV_READ(object, name, target)                    \
  do {                                                   \
    if (Status s = read(object, name, target); !s) return make_error(s.error()); \
  } while (false)

}  // namespace

Result<std::string> encode_frame(const json& message, std::string_view blob) {
  // Invalid UTF-8 is replaced instead of making dump() throw, so text from outside cannot abort
  // the send.
  std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
  // The same limits are checked in next(), so a frame built here is not refused for its size by
  // the other end.
  if (text.size() > kMaxJsonSize) return make_error("web host message too large");
  if (blob.size() > kMaxBlobSize) return make_error("web host attachment too large");
  std::string out;
  out.reserve(kFrameHeaderSize + text.size() + blob.size());
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  put_u32(out, static_cast<std::uint32_t>(blob.size()));
  out += text;
  out.append(blob.data(), blob.size());
  return out;
}

void FrameReader::feed(const char* data, std::size_t size) {
  // Drop what was handed out before growing, so the buffer stays one frame long.
  if (consumed_ > 0 && consumed_ >= buffer_.size() / 2) {
    // Erasing moves the remaining bytes, so it waits until half the buffer is spent: of 100 bytes
    // held, 40 consumed ones stay and 50 are dropped.
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  buffer_.append(data, size);
}

// An empty optional means that more bytes are needed. An error leaves consumed_ where it was, so
// another call would meet the same bad frame; the stream cannot go on after one.
Result<std::optional<Frame>> FrameReader::next() {
  std::size_t available = buffer_.size() - consumed_;
  if (available < kFrameHeaderSize) return std::optional<Frame>{};
  const char* head = buffer_.data() + consumed_;
  std::uint32_t json_size = get_u32(head);
  std::uint32_t blob_size = get_u32(head + 4);
  // The lengths are judged as soon as the header is in, so a bad one fails at once instead of
  // making the reader wait for and buffer that many bytes.
  if (json_size == 0 || json_size > kMaxJsonSize) return make_error("web host frame: bad message length");
  if (blob_size > kMaxBlobSize) return make_error("web host frame: bad attachment length");
  // Widened so that the sum is made in size_t and not in 32 bits.
  std::size_t total = kFrameHeaderSize + std::size_t{json_size} + blob_size;
  if (available < total) return std::optional<Frame>{};

  Frame frame;
  // With exceptions turned off, bad text gives a discarded value, tested next.
  frame.message = json::parse(head + kFrameHeaderSize, head + kFrameHeaderSize + json_size, nullptr, false);
  if (frame.message.is_discarded()) return make_error("web host frame: invalid JSON");
  if (!frame.message.is_object()) return make_error("web host frame: not an object");
  // Receivers rely on this check: the web-view process reads "t" as a string without testing it
  // again.
  auto type = frame.message.find("t");
  if (type == frame.message.end() || !type->is_string()) return make_error("web host frame: no message type");
  frame.blob.assign(head + kFrameHeaderSize + json_size, blob_size);
  consumed_ += total;
  // With nothing left over, the buffer is emptied without moving any bytes.
  if (consumed_ == buffer_.size()) {
    buffer_.clear();
    consumed_ = 0;
  }
  return std::optional<Frame>(std::move(frame));
}

// Unlike read(), an absent field is an error here. Callers also use that to test for optional
// fields, as "emit" does with its label.
Result<std::string> string_field(const json& message, const char* name) {
  auto it = message.find(name);
  if (it == message.end() || !it->is_string()) return missing(name);
  return it->get<std::string>();
}

// The parser stores whole numbers without a sign as unsigned, so 7 passes while -1 and 7.0 are
// refused.
Result<std::uint64_t> uint_field(const json& message, const char* name) {
  auto it = message.find(name);
  if (it == message.end() || !it->is_number_unsigned()) return missing(name);
  return it->get<std::uint64_t>();
}

json to_json(const WindowOptions& o) {
  json j = {{"label", o.label},
            {"route", o.route},
            {"title", o.title},
            {"width", o.width},
            {"height", o.height},
            {"resizable", o.resizable},
            {"decorations", o.decorations},
            {"transparent", o.transparent},
            {"always_on_top", o.always_on_top},
            {"all_workspaces", o.all_workspaces},
            {"skip_taskbar", o.skip_taskbar},
            {"focused", o.focused},
            {"visible", o.visible},
            {"center", o.center},
            {"shadow", o.shadow},
            {"file_drop", o.file_drop},
            {"popup", o.popup},
            {"close_when_page_dies", o.close_when_page_dies},
            {"placement", static_cast<int>(o.placement)},
            {"placement_margin", o.placement_margin}};
  // Unset optionals are left out, and the reader then leaves them unset as well.
  if (o.min_width) j["min_width"] = *o.min_width;
  if (o.min_height) j["min_height"] = *o.min_height;
  if (o.background) j["background"] = {o.background->r, o.background->g, o.background->b, o.background->a};
  return j;
}

// Fields that are absent keep the defaults of WindowOptions; only the label is required, and an
// empty one is refused like a missing one.
Result<WindowOptions> window_options_from_json(const json& j) {
  if (!j.is_object()) return missing("options");
  WindowOptions o;
  MV_READ(j, "label", o.label);
  MV_READ(j, "route", o.route);
  MV_READ(j, "title", o.title);
  MV_READ(j, "width", o.width);
  MV_READ(j, "height", o.height);
  MV_READ(j, "min_width", o.min_width);
  MV_READ(j, "min_height", o.min_height);
  MV_READ(j, "resizable", o.resizable);
  MV_READ(j, "decorations", o.decorations);
  MV_READ(j, "transparent", o.transparent);
  MV_READ(j, "always_on_top", o.always_on_top);
  MV_READ(j, "all_workspaces", o.all_workspaces);
  MV_READ(j, "skip_taskbar", o.skip_taskbar);
  MV_READ(j, "focused", o.focused);
  MV_READ(j, "visible", o.visible);
  MV_READ(j, "center", o.center);
  MV_READ(j, "shadow", o.shadow);
  MV_READ(j, "file_drop", o.file_drop);
  MV_READ(j, "popup", o.popup);
  MV_READ(j, "close_when_page_dies", o.close_when_page_dies);
  MV_READ(j, "placement_margin", o.placement_margin);
  if (auto it = j.find("placement"); it != j.end()) {
    if (!it->is_number_integer()) return missing("placement");
    // Compared in 64 bits before the cast, so 4294967296 reaches the default case instead of being
    // cut down to 0.
    switch (const auto p = it->get<std::int64_t>()) {
      case static_cast<int>(PopupPlacement::Free):
      case static_cast<int>(PopupPlacement::BottomRight):
      case static_cast<int>(PopupPlacement::FullMonitor):
        o.placement = static_cast<PopupPlacement>(p);
        break;
      default:
        return missing("placement");
    }
  }
  if (o.label.empty()) return missing("label");
  if (auto it = j.find("background"); it != j.end() && !it->is_null()) {
    if (!it->is_array() || it->size() != 4) return missing("background");
    std::uint8_t parts[4];
    for (std::size_t i = 0; i < 4; ++i) {
      const json& p = (*it)[i];
      // The range is tested before narrowing; 256 would otherwise become 0.
      if (!p.is_number_unsigned() || p.get<std::uint64_t>() > 255) return missing("background");
      parts[i] = static_cast<std::uint8_t>(p.get<std::uint64_t>());
    }
    o.background = Rgba{parts[0], parts[1], parts[2], parts[3]};
  }
  return o;
}

json to_json(const SchemeRequest& r) {
  return {{"method", r.method}, {"uri", r.uri}, {"path", r.path}, {"headers", r.headers}};
}

// No field is required: an absent one keeps its default, and only a value of the wrong kind fails.
Result<SchemeRequest> scheme_request_from_json(const json& j) {
  SchemeRequest r;
  MV_READ(j, "method", r.method);
  MV_READ(j, "uri", r.uri);
  MV_READ(j, "path", r.path);
  MV_READ(j, "headers", r.headers);
  return r;
}

// The body is not written here; scheme_response_from_json() takes it as a separate argument, which
// the web-view process fills from the frame's attachment.
json to_json(const SchemeResponse& r) {
  // Starts as an array and not as null, so a response without headers still carries [], which the
  // reader insists on. Pairs in an array also keep the order and repeated names, which an object
  // would lose.
  json headers = json::array();
  for (const auto& [name, value] : r.headers) headers.push_back({name, value});
  json j = {{"status", r.status}, {"headers", std::move(headers)}};
  if (r.file) {
    j["file"] = r.file->string();
    j["file_offset"] = r.file_offset;
    j["file_length"] = r.file_length;
  }
  return j;
}

Result<SchemeResponse> scheme_response_from_json(const json& j, std::string body) {
  SchemeResponse r;
  auto status = j.find("status");
  // Checked as a 64-bit number before the cast to int: 100 and 599 pass, 99 and 600 do not.
  if (status == j.end() || !status->is_number_integer() || status->get<std::int64_t>() < 100 ||
      status->get<std::int64_t>() > 599) {
    return missing("status");
  }
  r.status = static_cast<int>(status->get<std::int64_t>());
  auto headers = j.find("headers");
  if (headers == j.end() || !headers->is_array()) return missing("headers");
  for (const json& h : *headers) {
    if (!h.is_array() || h.size() != 2 || !h[0].is_string() || !h[1].is_string()) return missing("headers");
    r.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
  }
  if (auto file = j.find("file"); file != j.end()) {
    if (!file->is_string()) return missing("file");
    // A file needs both its offset and its length; without a file the two are ignored.
    auto offset = uint_field(j, "file_offset");
    auto length = uint_field(j, "file_length");
    if (!offset) return make_error(offset.error());
    if (!length) return make_error(length.error());
    r.file = std::filesystem::path(file->get<std::string>());
    r.file_offset = *offset;
    r.file_length = *length;
  }
  r.body = std::move(body);
  return r;
}

// "raw" tells an empty raw body from none at all, since both travel with an empty attachment.
json to_json(const Invocation& i) {
  return {{"label", i.window_label}, {"command", i.command}, {"args", i.args_json},
          {"raw", i.raw_body.has_value()}, {"headers", i.headers}};
}

Result<Invocation> invocation_from_json(const json& j, std::string blob) {
  Invocation i;
  bool raw = false;
  MV_READ(j, "label", i.window_label);
  MV_READ(j, "command", i.command);
  MV_READ(j, "args", i.args_json);
  MV_READ(j, "raw", raw);
  MV_READ(j, "headers", i.headers);
  if (i.command.empty()) return missing("command");
  // An attachment without the flag is refused, so bytes that no field accounts for are not
  // silently dropped.
  if (raw) {
    i.raw_body = std::move(blob);
  } else if (!blob.empty()) {
    return make_error("web host message: unexpected attachment");
  }
  return i;
}

const char* window_event_name(WindowEvent event) {
  switch (event) {
    case WindowEvent::FocusGained:
      return "focus_gained";
    case WindowEvent::FocusLost:
      return "focus_lost";
    case WindowEvent::Destroyed:
      return "destroyed";
  }
  // Reached only by a value outside the three cases above.
  return "destroyed";
}

std::optional<WindowEvent> window_event_from_name(std::string_view name) {
  // Searches by window_event_name(), so the names are spelled in one place; a new event must also
  // join this list to be recognised.
  for (WindowEvent e : {WindowEvent::FocusGained, WindowEvent::FocusLost, WindowEvent::Destroyed}) {
    if (name == window_event_name(e)) return e;
  }
  return std::nullopt;
}

}  // namespace mv::platform::webhost
