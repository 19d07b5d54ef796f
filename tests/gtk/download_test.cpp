// Downloads from our page through the real host and real WebKit on a private
// X server: the page builds bytes (a CSV with its byte-order mark, a larger
// binary file), offers them through an <a download> link on a Blob URL, and
// waits for the host's "download-finished". The file in the user's download
// folder (XDG user-dirs, pointed at a folder of the test's) must hold exactly
// those bytes, privately, under a name that never replaces another file; a
// folder that cannot take the file gives ok:false and leaves nothing.
//
// A program of its own: GLib reads the home and configuration folders once
// per process, so they are set before the host starts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/gtk_host.h"
#include "support/gtk_world.h"
#include "support/test_util.h"

namespace mv::platform {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kIndexHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>download test</title>
<script type="module" src="app.js" crossorigin></script>
</head><body></body></html>)";

// offer(id, name, kind, size): builds the file, clicks a download link for it
// and reports the host's answer (and the text it built) as "download_result".
constexpr const char* kAppJs = R"JS(
const bridge = window.__MORVANITH__;
const build = (kind, size) => {
  if (kind === 'csv') {
    const text = '\uFEFF' + 'Date,Total,Water(ml)\n2026-12-01,3,1500\n日期,' + size;
    return { blob: new Blob([text], { type: 'text/csv;charset=utf-8;' }), text };
  }
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i += 1) bytes[i] = (i * 31 + 7) & 255;
  return { blob: new Blob([bytes], { type: 'application/octet-stream' }), text: null };
};
window.offer = async (id, name, kind, size) => {
  const { blob, text } = build(kind, size);
  const url = URL.createObjectURL(blob);
  let stop = () => {};
  const heard = new Promise((resolve) => {
    bridge.listen('download-finished', (e) => {
      if (e.payload && e.payload.file_name === name) resolve(e.payload);
    }).then((unlisten) => { stop = unlisten; });
  });
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  const payload = await heard;
  stop();
  URL.revokeObjectURL(url);
  await bridge.invoke('download_result', { id, payload, text });
};
bridge.invoke('ready', {});
)JS";

// The pattern of the binary file, byte i.
std::string binary_bytes(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + 7) & 255);
  return out;
}

struct World;
World* g_world = nullptr;

struct World {
  test::TempDir home;
  test::GtkWorld gtk;
  GtkHost* host = nullptr;
  std::string error;
  std::mutex mutex;
  bool ready = false;
  std::map<int, json> results;

  static World& get() {
    static World* world = create();
    return *world;
  }

 private:
  static World* create();
};

World* World::create() {
  auto* w = new World;
  g_world = w;
  // Before anything asks GLib for them.
  ::setenv("HOME", w->home.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (w->home.path() / "config").c_str(), 1);
  GtkHostOptions options;
  options.pages = [](std::string_view path) -> std::optional<PageAsset> {
    if (path == "/index.html") return PageAsset{"text/html; charset=utf-8", kIndexHtml};
    if (path == "/app.js") return PageAsset{"text/javascript", kAppJs};
    return std::nullopt;
  };
  w->error = w->gtk.start(1280, 800, std::move(options));
  if (!w->error.empty()) return w;
  w->host = w->gtk.host();
  w->host->set_command_handler([w](Invocation i, CommandResponder respond) {
    std::lock_guard<std::mutex> lock(w->mutex);
    if (i.command == "ready") {
      w->ready = true;
    } else if (i.command == "download_result") {
      json args = json::parse(i.args_json);
      w->results[args["id"].get<int>()] = args;
    }
    respond(std::string("null"));
  });
  WindowOptions o;
  o.label = "main";
  o.route = "index.html#/dashboard";
  o.title = "download test";
  o.width = 480;
  o.height = 360;
  if (Status built = w->host->build_window(o, {}); !built) {
    w->error = built.error();
    return w;
  }
  if (!test::pump_until([w] {
        std::lock_guard<std::mutex> lock(w->mutex);
        return w->ready;
      })) {
    w->error = "the page never called ready";
  }
  return w;
}

// Points the XDG download folder at `folder` (as user-dirs.dirs writes it,
// relative to $HOME when it lies inside); without one the file names other
// folders only.
void set_download_folder(const std::optional<fs::path>& folder) {
  const fs::path home = World::get().home.path();
  std::string lines = "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n";
  if (folder) {
    std::string value = folder->string();
    const std::string prefix = home.string() + "/";
    if (value.rfind(prefix, 0) == 0) value = "$HOME/" + value.substr(prefix.size());
    lines += "XDG_DOWNLOAD_DIR=\"" + value + "\"\n";
  }
  test::write_file(home / "config" / "user-dirs.dirs", lines);
}

// Runs offer() in the page and waits for its report.
json offer(const std::string& name, const std::string& kind, std::size_t size) {
  static int next_id = 0;
  const int id = ++next_id;
  World& w = World::get();
  const std::string script = "window.offer(" + std::to_string(id) + ", " + json(name).dump() + ", " +
                             json(kind).dump() + ", " + std::to_string(size) + ").catch((e) => window.__MORVANITH__.invoke('download_result', {id: " + std::to_string(id) + ", payload: {js: String(e)}}));";
  webkit_web_view_evaluate_javascript(w.host->web_view("main"), script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  json result;
  test::pump_until([&] {
    std::lock_guard<std::mutex> lock(w.mutex);
    auto it = w.results.find(id);
    if (it == w.results.end()) return false;
    result = it->second;
    return true;
  });
  return result.is_null() ? json{{"payload", {{"timed_out", true}}}} : result;
}

// The names in a folder, hidden ones (a staging folder left behind) included.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::GtkWorld::available()) GTEST_SKIP() << "no Xvfb or dbus-daemon";
    World& w = World::get();
    ASSERT_TRUE(w.host) << w.error;
    ASSERT_TRUE(w.error.empty()) << w.error;
    home = w.home.path();
  }
  fs::path home;
};

TEST_F(DownloadTest, ALargerBinaryFileArrivesWholeInDownloadsWhenNoFolderIsSet) {
  // First in the file: GLib keeps a folder it read before when the entry
  // goes away.
  const fs::path folder = home / "Downloads";
  set_download_folder(std::nullopt);
  const std::size_t size = 3 * 1024 * 1024 + 17;
  json result = offer("morvanith-backup-2026-12-01.json", "binary", size);
  ASSERT_EQ(result["payload"]["ok"], true) << result.dump();
  const std::string saved = test::read_file(folder / "morvanith-backup-2026-12-01.json");
  EXPECT_EQ(saved.size(), size);
  EXPECT_TRUE(saved == binary_bytes(size)) << "the saved bytes differ from the page's";
}

TEST_F(DownloadTest, SavesThePagesBytesPrivatelyAndNeverOverAnExistingFile) {
  // A folder that does not exist yet, with a space in its name.
  const fs::path folder = home / "Saved files" / "Morvanith";
  set_download_folder(folder);
  const std::string name = "morvanith-stats-2026-12-01.csv";

  json first = offer(name, "csv", 1);
  ASSERT_EQ(first["payload"]["ok"], true) << first.dump();
  EXPECT_EQ(first["payload"]["path"], (folder / name).string());
  EXPECT_TRUE(first["payload"]["error"].is_null());
  const std::string built = first["text"].get<std::string>();
  ASSERT_EQ(built.substr(0, 3), "\xEF\xBB\xBF") << "the page's text starts with the byte-order mark";
  EXPECT_EQ(test::read_file(folder / name), built) << "the file holds exactly the bytes the page built";
  EXPECT_EQ(mode_of(folder / name), 0600u);
  EXPECT_EQ(mode_of(folder), 0700u) << "a missing download folder is created private";

  // The same name again, with other content: a numbered name, the first file untouched.
  json second = offer(name, "csv", 2);
  ASSERT_EQ(second["payload"]["ok"], true) << second.dump();
  const fs::path numbered = folder / "morvanith-stats-2026-12-01 (1).csv";
  EXPECT_EQ(second["payload"]["path"], numbered.string());
  EXPECT_EQ(test::read_file(numbered), second["text"].get<std::string>());
  EXPECT_EQ(test::read_file(folder / name), built);

  // A name taken by something that is not a regular file is not replaced either.
  fs::create_symlink(home / "nowhere", folder / "morvanith-stats-2026-12-01 (2).csv");
  json third = offer(name, "csv", 3);
  ASSERT_EQ(third["payload"]["ok"], true) << third.dump();
  EXPECT_EQ(third["payload"]["path"], (folder / "morvanith-stats-2026-12-01 (3).csv").string());

  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{"morvanith-stats-2026-12-01 (1).csv", "morvanith-stats-2026-12-01 (2).csv",
                                      "morvanith-stats-2026-12-01 (3).csv", "morvanith-stats-2026-12-01.csv"}))
      << "no staging folder is left behind";
}

TEST_F(DownloadTest, AFolderThatCannotTakeTheFileGivesAnErrorAndLeavesNothing) {
  struct Case {
    const char* what;
    fs::path folder;
    fs::path file_in_the_way;  // a regular file made before the download
  };
  const fs::path root = home / "failing";
  const Case cases[] = {
      {"a file where the folder should be", root / "taken", root / "taken"},
      {"a file where a parent folder should be", root / "blocked" / "Downloads", root / "blocked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_file(c.file_in_the_way, "not a folder");
    set_download_folder(c.folder);
    const std::string name = "morvanith-backup-" + c.file_in_the_way.filename().string() + ".json";
    json result = offer(name, "csv", 4);
    ASSERT_EQ(result["payload"]["ok"], false) << result.dump();
    EXPECT_TRUE(result["payload"]["path"].is_null());
    const std::string error = result["payload"]["error"].get<std::string>();
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    EXPECT_EQ(test::read_file(c.file_in_the_way), "not a folder");
  }
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(root)) left.push_back(fs::relative(e.path(), root).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"blocked", "taken"})) << "nothing but what the test made";
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    EXPECT_EQ(e.path().filename().string().rfind(".morvanith-download-", 0), std::string::npos) << e.path();
  }
}

// The engine's own failure, once it has begun writing: the test cancels the
// download as soon as the engine has made its file, as a failed write would
// end it.
void cancel_once_written(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "created-destination", G_CALLBACK(+[](WebKitDownload* d, gchar*, gpointer) {
                     webkit_download_cancel(d);
                   }),
                   nullptr);
}

TEST_F(DownloadTest, ADownloadTheEngineFailsGivesItsErrorAndLeavesNothing) {
  const fs::path folder = home / "Downloads-failing";
  set_download_folder(folder);
  WebKitWebContext* context = webkit_web_view_get_context(World::get().host->web_view("main"));
  const gulong handler = g_signal_connect(context, "download-started", G_CALLBACK(cancel_once_written), nullptr);
  json result = offer("morvanith-stats-cancelled.csv", "binary", 8 * 1024 * 1024);
  g_signal_handler_disconnect(context, handler);
  ASSERT_EQ(result["payload"]["ok"], false) << result.dump();
  EXPECT_TRUE(result["payload"]["path"].is_null());
  EXPECT_EQ(result["payload"]["error"].get<std::string>().rfind("Could not save morvanith-stats-cancelled.csv: ", 0), 0u)
      << result.dump();
  EXPECT_EQ(names_in(folder), std::vector<std::string>{}) << "nothing of the partial file is left";
}

TEST_F(DownloadTest, ADownloadFromAnyOtherAddressIsRefused) {
  const fs::path folder = home / "Downloads-foreign";
  set_download_folder(folder);
  World& w = World::get();
  WebKitDownload* download = webkit_web_view_download_uri(w.host->web_view("main"), "data:text/csv,not%20ours");
  bool finished = false;
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer done) {
                     *static_cast<bool*>(done) = true;
                   }),
                   &finished);
  EXPECT_TRUE(test::pump_until([&] { return finished; }, 10s));
  g_signal_handlers_disconnect_by_data(download, &finished);
  g_object_unref(download);
  EXPECT_FALSE(fs::exists(folder)) << "not even the folder is made for it";
}

}  // namespace
}  // namespace mv::platform

int main(int argc, char** argv) {
  ::setenv("LANG", "C.UTF-8", 1);
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  // The host and its desktop go before the home folder does.
  if (mv::platform::g_world) {
    mv::platform::g_world->gtk.end();
    delete mv::platform::g_world;
  }
  return result;
}
