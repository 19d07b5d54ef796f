/*
 * Switches start at login on and off by writing, removing and reading back one desktop entry in
 * the user's autostart folder. Enabling builds the Exec line in two layers, argument quoting and
 * then string escaping, and the query peels them off in reverse order, so the helpers for writing
 * and for parsing must change together. The entry file is the only state besides the executable's
 * path, which is set at construction. The file's location is worked out from the environment on
 * each call, so no method relies on another having run before it.
 */
#include "platform/linux/xdg_autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/base/app_id.h"
#include "core/base/file_io.h"

namespace mv::platform {

namespace {

namespace fs = std::filesystem;

// Written after the quoted program. is_enabled() compares only the first argument, so an entry
// without this one still counts as enabled.
constexpr std::string_view kLaunchArgument = "--minimized";

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Length 0 marks a byte that cannot begin a sequence: a stray continuation byte such as 0x80,
    // or 0xF8 and above.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    // The mask keeps the lead byte's payload bits. For E6 BE 9C it is 0xFF >> 4 = 0x0F, so cp goes
    // 0x6, 0x1BE, 0x6F9C.
    std::uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // No overlong forms, surrogates or values past U+10FFFF.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length: C0 AF decodes to 0x2F, below the 0x80 a two-byte form must reach,
    // and is refused.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// One argument of an Exec value: always in double quotes, with the four
// characters that keep a meaning inside them escaped, and "%" doubled since
// a single one starts a field code.
std::string quote_argument(std::string_view arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  out += '"';
  return out;
}

// The escapes of a string value, applied on top of the argument quoting (so a
// literal backslash ends up as four).
std::string escape_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Undoes escape_value() and also reads "\s" as a space. An unknown escape keeps its backslash, and
// so does a lone backslash at the end.
std::string unescape_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += value[i];
    }
  }
  return out;
}

// The program of an Exec value (already unescaped as a string): its first
// argument, quoted or not, with "%%" read as "%".
std::string first_argument(std::string_view exec) {
  std::string arg;
  std::size_t i = 0;
  while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
  if (i < exec.size() && exec[i] == '"') {
    for (++i; i < exec.size() && exec[i] != '"'; ++i) {
      char c = exec[i];
      // Inside quotes a backslash is dropped only before the four characters quote_argument()
      // escapes; before anything else it stays part of the path.
      if (c == '\\' && i + 1 < exec.size()) {
        char next = exec[i + 1];
        if (next == '"' || next == '`' || next == '$' || next == '\\') c = exec[++i];
      }
      arg += c;
    }
  } else {
    for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t'; ++i) arg += exec[i];
  }
  std::string out;
  for (std::size_t k = 0; k < arg.size(); ++k) {
    out += arg[k];
    if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
  }
  return out;
}

// exec stays empty when the main group has no Exec line, which is_enabled() treats as not enabled.
struct EntryKeys {
  std::optional<std::string> exec;
  bool switched_off = false;
};

// The keys of the main group that decide whether the entry runs, and what.
EntryKeys read_entry(const std::string& text) {
  EntryKeys keys;
  std::istringstream in(text);
  std::string line;
  bool in_main_group = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Other groups may carry an Exec of their own, so keys count only between this exact header
      // and the next one.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::string value = line.substr(eq + 1);
    const auto start = value.find_first_not_of(' ');
    value = start == std::string::npos ? std::string() : value.substr(start);
    // With repeated keys the last Exec wins, while switched_off, once set, stays set.
    if (key == "Exec") keys.exec = unescape_value(value);
    if (key == "Hidden" && value == "true") keys.switched_off = true;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") keys.switched_off = true;
  }
  return keys;
}

// Reads errno when called, so call it before any cleanup that could overwrite the value.
Error errno_error(const std::string& what) { return make_error(what + ": " + os_error_text(errno)); }

// An empty path means the link could not be read; enable() then refuses and is_enabled() answers
// false.
fs::path own_executable() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

}  // namespace

XdgAutostart::XdgAutostart() : XdgAutostart(own_executable()) {}

XdgAutostart::XdgAutostart(fs::path executable) : executable_(std::move(executable)) {}

Result<fs::path> XdgAutostart::entry_path() {
  fs::path config;
  // An unset, empty or relative value falls through to HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    config = fs::path(home) / ".config";
  } else {
    return make_error("no configuration folder: neither XDG_CONFIG_HOME nor HOME is an absolute path");
  }
  return config / "autostart" / (std::string(kAppIdentifier) + ".desktop");
}

Status XdgAutostart::enable() {
  if (executable_.empty()) return make_error("the program's own path is unknown");
  const std::string& program = executable_.native();
  if (!valid_utf8(program)) {
    return make_error("the program's path is not valid UTF-8, which a start-at-login entry cannot hold: " + program);
  }
  auto target = entry_path();
  if (!target) return make_error(target.error());

  // Quoting comes first, escaping second: /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b" in
  // the file.
  const std::string content = "[Desktop Entry]\nType=Application\nName=Morvanith\nExec=" +
                              escape_value(quote_argument(program) + " " + std::string(kLaunchArgument)) +
                              "\nX-GNOME-Autostart-enabled=true\n";

  const fs::path dir = target->parent_path();
  Status made = create_dir_all(dir);
  if (!made) return made;
  // The temporary file sits in the target's own folder because rename() cannot cross file systems.
  // mkostemp() fills in the X's in place, so tmp then holds the real name for the later calls.
  std::string tmp = (dir / ("." + target->filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return errno_error("cannot create a file in " + dir.string());
  // Synced before the rename, so a crash cannot leave the final name on a file whose contents
  // never reached the disk.
  if (!write_all(fd, content) || ::fsync(fd) != 0) {
    Error e = errno_error("cannot write " + tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    return e;
  }
  ::close(fd);
  if (::rename(tmp.c_str(), target->c_str()) != 0) {
    Error e = errno_error("cannot replace " + target->string());
    ::unlink(tmp.c_str());
    return e;
  }
  fsync_dir(dir);
  return {};
}

Status XdgAutostart::disable() {
  auto target = entry_path();
  if (!target) return make_error(target.error());
  if (::unlink(target->c_str()) != 0 && errno != ENOENT) return errno_error("cannot remove " + target->string());
  return {};
}

Result<bool> XdgAutostart::is_enabled() const {
  auto target = entry_path();
  if (!target) return make_error(target.error());
  std::ifstream in(*target, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // symlink_status() does not follow links, so a dangling link counts as present and is reported
    // as unreadable rather than as "not enabled".
    if (!fs::exists(fs::symlink_status(*target, ec))) return false;
    return make_error("cannot read " + target->string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  EntryKeys keys = read_entry(text.str());
  if (keys.switched_off || !keys.exec) return false;
  // Compares the paths as text without resolving links, so an entry for a copy elsewhere gives
  // false. The empty check stops an unknown path from matching an empty Exec.
  return !executable_.empty() && first_argument(*keys.exec) == executable_.native();
}

}  // namespace mv::platform
