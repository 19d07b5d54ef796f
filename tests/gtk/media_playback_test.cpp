// Real playback of imported media in a WebKitGTK view on a private Xvfb: a
// short VP8 WebM and a PNG, made here with GStreamer's command-line tool, go
// through the import into a data folder's media store, are served by the
// loopback media server, and are loaded by a page through the address the
// bridge's convertFileSrc gives for their stored path. The page reports what
// its <video> and <img> did through invoke.
//
// Only what a real engine can tell is checked here: that GStreamer inside
// WebKit accepts what the server sends well enough to play, to know the
// duration and to seek, that an image decodes from it, and that the page's
// origin can read byte ranges from it. The request handler itself has its own
// table tests.
//
// An executable of its own: WebKit starts once per process, and this host
// carries a media base and pages unlike the other host tests'.
#include <gtest/gtest.h>

#include <glib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/media/media_folder.h"
#include "core/media/media_import.h"
#include "platform/linux/gtk_host.h"
#include "platform/linux/media_server.h"
#include "support/test_util.h"
#include "support/gtk_world.h"

namespace mv::platform {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kGstLaunch = "gst-launch-1.0";

// The clip: 90 frames at 30 per second, a key frame every second, so a seek
// to 2.0 s has a frame to land on and the duration is exactly 3 s.
constexpr int kVideoWidth = 160;
constexpr int kVideoHeight = 120;
constexpr double kVideoSeconds = 3.0;
constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 48;

constexpr const char* kIndexHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>playback</title>
<script type="module" src="playback.js" crossorigin></script>
</head><body style="margin:0;background:#000"></body></html>)";

// The page asks for the stored paths, turns them into addresses the way the
// real page does (leading "/" stripped, then convertFileSrc), and reports each
// step. "#picture" loads the picture; "#range" fetches two byte ranges of the
// video; anything else plays the video: muted, once it has run past 0.5 s it
// pauses and seeks to 2.0 s.
constexpr const char* kPlaybackJs = R"(const bridge = window.__MORVANITH__;
const report = (kind, data) => bridge.invoke('report', Object.assign({kind}, data || {})).catch(() => {});
const assets = await bridge.invoke('assets');
const address = (rel) => bridge.convertFileSrc(String(rel).replace(/^\/+/, ''), 'mvmedia');

if (location.hash === '#picture') {
  const url = address(assets.picture);
  const img = new Image();
  img.onload = () => report('picture-loaded', {url, naturalWidth: img.naturalWidth, naturalHeight: img.naturalHeight});
  img.onerror = () => report('picture-failed', {url});
  img.src = url;
  document.body.appendChild(img);
} else if (location.hash === '#range') {
  const url = address(assets.video);
  const ask = async (range) => {
    try {
      const r = await fetch(url, {headers: {Range: range}});
      return {range, status: r.status, type: r.headers.get('content-type'),
              bytes: Array.from(new Uint8Array(await r.arrayBuffer()))};
    } catch (e) {
      return {range, failed: String(e)};
    }
  };
  report('ranges', {url, answers: [await ask('bytes=100-199'), await ask('bytes=-50')]});
} else {
  const url = address(assets.video);
  const ranges = (r) => Array.from({length: r.length}, (_, i) => [r.start(i), r.end(i)]);
  const video = document.createElement('video');
  video.muted = true;
  video.playsInline = true;
  video.preload = 'auto';
  const state = () => ({url, currentTime: video.currentTime, duration: video.duration,
                        videoWidth: video.videoWidth, videoHeight: video.videoHeight,
                        readyState: video.readyState, paused: video.paused,
                        seekable: ranges(video.seekable), buffered: ranges(video.buffered)});
  let phase = 'playing';
  video.addEventListener('error', () => report('video-failed', Object.assign(state(), {
    code: video.error ? video.error.code : null, message: video.error ? video.error.message : ''})));
  video.addEventListener('loadedmetadata', () => report('metadata', state()));
  video.addEventListener('timeupdate', () => {
    if (phase !== 'playing' || !(video.currentTime > 0.5)) return;
    phase = 'seeking';
    report('advanced', state());
    video.pause();
    video.currentTime = 2.0;
  });
  video.addEventListener('seeked', () => {
    if (phase !== 'seeking') return;
    phase = 'done';
    report('seeked', state());
  });
  document.body.appendChild(video);
  video.src = url;
  video.play().then(() => report('play-started', state()),
                    (e) => report('play-rejected', Object.assign(state(), {message: String(e)})));
}
)";

// ---- the display, the host, the media and what the page reports ----

struct Report {
  json body;
  Clock::time_point at;
};

struct World {
  test::GtkWorld gtk;
  GtkHost* host = nullptr;
  std::string error;

  std::mutex mutex;
  std::vector<Report> reports;
  json assets = json::object();

  // Reports of one window, in arrival order.
  std::vector<Report> reports_of(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Report> out;
    for (const auto& r : reports) {
      if (r.body.value("window", "") == label) out.push_back(r);
    }
    return out;
  }

  static World& get() {
    static World* world = create();
    return *world;
  }

 private:
  static World* create();
};

World* g_world = nullptr;

World* World::create() {
  auto* w = new World;
  g_world = w;
  GtkHostOptions options;
  options.pages = [](std::string_view path) -> std::optional<PageAsset> {
    if (path == "/index.html") return PageAsset{"text/html; charset=utf-8", kIndexHtml};
    if (path == "/playback.js") return PageAsset{"text/javascript", kPlaybackJs};
    return std::nullopt;
  };
  w->error = w->gtk.start(1024, 768, std::move(options));
  if (!w->error.empty()) return w;
  w->host = w->gtk.host();
  // Closing a test's only window asks the program to end: these tests go on.
  w->host->set_exit_request_handler([](std::optional<int>) { return false; });
  w->host->set_command_handler([w](Invocation invocation, CommandResponder respond) {
    std::lock_guard<std::mutex> lock(w->mutex);
    if (invocation.command == "assets") {
      respond(w->assets.dump());
    } else if (invocation.command == "report") {
      json body = json::parse(invocation.args_json, nullptr, false);
      if (!body.is_object()) body = json{{"kind", "unreadable report"}, {"text", invocation.args_json}};
      body["window"] = invocation.window_label;
      w->reports.push_back({std::move(body), Clock::now()});
      respond(std::string("null"));
    } else {
      respond(make_error("Command " + invocation.command + " not found"));
    }
  });
  return w;
}

// Runs a program found on PATH, without a shell; its exit status, and its
// error output for the failure message.
bool run_program(const std::vector<std::string>& args, std::string& error_output) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  gboolean spawned = g_spawn_sync(nullptr, argv.data(), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                                  nullptr, nullptr, &err, &status, &error);
  error_output = err ? err : "";
  g_free(err);
  if (!spawned) {
    error_output = error ? error->message : "could not start";
    g_clear_error(&error);
    return false;
  }
  bool ok = g_spawn_check_wait_status(status, &error);
  g_clear_error(&error);
  return ok;
}

bool have_program(const char* name) {
  gchar* found = g_find_program_in_path(name);
  bool have = found != nullptr;
  g_free(found);
  return have;
}

// The media of this process: made once, imported into a fresh data folder,
// served by a loopback server whose address the host's page uses.
struct Media {
  test::TempDir sources;
  test::TempDir data;
  MediaAsset video;
  MediaAsset picture;
  std::unique_ptr<MediaServer> server;
  std::atomic<int> served{0};  // requests that got past the server's secret prefix
  std::string error;

  static Media& get() {
    static Media* media = create();
    return *media;
  }

 private:
  static Media* create();
};

Media* g_media = nullptr;

Media* Media::create() {
  auto* m = new Media;
  g_media = m;
  const std::string clip = (m->sources / "clip.webm").string();
  const std::string dot = (m->sources / "dot.png").string();
  std::string output;
  if (!run_program({kGstLaunch, "-q", "videotestsrc", "num-buffers=90", "!",
                    "video/x-raw,width=" + std::to_string(kVideoWidth) + ",height=" + std::to_string(kVideoHeight) +
                        ",framerate=30/1",
                    "!", "vp8enc", "deadline=1", "keyframe-max-dist=30", "!", "webmmux", "!", "filesink",
                    "location=" + clip},
                   output)) {
    m->error = "gst-launch-1.0 could not make the WebM: " + output;
    return m;
  }
  if (!run_program({kGstLaunch, "-q", "videotestsrc", "num-buffers=1", "pattern=smpte", "!",
                    "video/x-raw,width=" + std::to_string(kPictureWidth) + ",height=" + std::to_string(kPictureHeight),
                    "!", "pngenc", "!", "filesink", "location=" + dot},
                   output)) {
    m->error = "gst-launch-1.0 could not make the PNG: " + output;
    return m;
  }
  auto video = import_user_media_path(m->data.path(), clip, "en");
  if (!video) {
    m->error = "importing the WebM: " + video.error();
    return m;
  }
  m->video = video.value();
  auto picture = import_user_media_path(m->data.path(), dot, "en");
  if (!picture) {
    m->error = "importing the PNG: " + picture.error();
    return m;
  }
  m->picture = picture.value();
  const fs::path folder = media_dir(m->data.path());
  auto server = MediaServer::start([m, folder] {
    ++m->served;
    return folder;
  });
  if (!server) {
    m->error = "starting the media server: " + server.error();
    return m;
  }
  m->server = std::move(server.value());
  return m;
}

// ---- driving the loop ----

using test::pump_until;

const Report* find_kind(const std::vector<Report>& reports, const std::string& kind) {
  for (const auto& r : reports) {
    if (r.body.value("kind", "") == kind) return &r;
  }
  return nullptr;
}

std::string dump_all(const std::vector<Report>& reports) {
  std::string out;
  for (const auto& r : reports) out += "\n  " + r.body.dump();
  return out;
}

long long ms_between(Clock::time_point from, Clock::time_point to) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

double number_or(const json& body, const char* key, double fallback) {
  auto it = body.find(key);
  return it != body.end() && it->is_number() ? it->get<double>() : fallback;
}

// Byte strings compared without printing them whole on failure.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                       << " were expected, first difference at byte " << at;
}

class MediaPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::GtkWorld::available()) GTEST_SKIP() << "no Xvfb or dbus-daemon";
    if (!have_program(kGstLaunch)) GTEST_SKIP() << "no " << kGstLaunch << " (gstreamer1.0-tools) to make the media";
    World& w = World::get();
    ASSERT_TRUE(w.host) << w.error;
    host = w.host;
    media = &Media::get();
    ASSERT_TRUE(media->server) << media->error;
    {
      std::lock_guard<std::mutex> lock(w.mutex);
      w.assets = json{{"video", media->video.local_rel_path.value_or("")},
                      {"picture", media->picture.local_rel_path.value_or("")}};
    }
    ASSERT_TRUE(host->set_media_base_url(media->server->base_url()));
  }

  // Opens a window on the test page and pumps the loop until a report of one
  // of `final_kinds` arrives; every report of that window.
  std::vector<Report> run_page(const std::string& label, const std::string& route,
                               const std::vector<std::string>& final_kinds, std::chrono::milliseconds timeout) {
    WindowOptions o;
    o.label = label;
    o.route = route;
    o.title = "Morvanith " + label;
    o.width = 320;
    o.height = 240;
    opened_at = Clock::now();
    Status built = host->build_window(o, {});
    EXPECT_TRUE(built) << (built ? "" : built.error());
    if (!built) return {};
    pump_until(
        [&] {
          auto reports = World::get().reports_of(label);
          for (const auto& kind : final_kinds) {
            if (find_kind(reports, kind)) return true;
          }
          return false;
        },
        timeout);
    return World::get().reports_of(label);
  }

  void TearDown() override {
    if (!host) return;
    for (const char* label : {"video", "range", "picture"}) {
      if (host->window_exists(label)) host->close_window(label);
    }
    pump_until([] { return false; }, 50ms);
  }

  GtkHost* host = nullptr;
  Media* media = nullptr;
  Clock::time_point opened_at;
};

TEST_F(MediaPlaybackTest, ImportedWebMPlaysAndSeeksThroughTheMediaAddress) {
  ASSERT_EQ(media->video.kind, MediaKind::video);
  ASSERT_EQ(media->video.mime, std::optional<std::string>("video/webm"));
  const std::string rel = media->video.local_rel_path.value_or("");
  ASSERT_EQ(rel.rfind("user/", 0), 0u) << rel;
  const int served_before = media->served.load();

  // Generous against a loaded machine (a fresh web process, software video):
  // an idle run takes about one second, two dozen at once beside the whole
  // suite under three.
  auto reports = run_page("video", "index.html#video", {"seeked", "video-failed", "play-rejected"}, 15s);
  const std::string all = dump_all(reports);
  ASSERT_FALSE(find_kind(reports, "video-failed")) << "the video failed:" << all;
  ASSERT_FALSE(find_kind(reports, "play-rejected")) << "play() was refused:" << all;

  const Report* metadata = find_kind(reports, "metadata");
  const Report* advanced = find_kind(reports, "advanced");
  const Report* seeked = find_kind(reports, "seeked");
  ASSERT_NE(metadata, nullptr) << "the video never had its metadata:" << all;
  ASSERT_NE(advanced, nullptr) << "currentTime never passed 0.5 s:" << all;
  ASSERT_NE(seeked, nullptr) << "the seek to 2.0 s never completed:" << all;

  // The address is the loopback server's, carrying the stored path as one
  // percent-encoded component.
  const std::string url = metadata->body.value("url", "");
  EXPECT_EQ(url, media->server->base_url() + "user%2F" + rel.substr(5));
  EXPECT_GT(media->served.load(), served_before) << "the video was not fetched from the media server";

  EXPECT_NEAR(number_or(metadata->body, "duration", -1), kVideoSeconds, 0.2) << metadata->body.dump();
  EXPECT_EQ(number_or(metadata->body, "videoWidth", -1), kVideoWidth) << metadata->body.dump();
  EXPECT_EQ(number_or(metadata->body, "videoHeight", -1), kVideoHeight) << metadata->body.dump();

  EXPECT_GT(number_or(advanced->body, "currentTime", -1), 0.5) << advanced->body.dump();
  EXPECT_LE(number_or(advanced->body, "currentTime", 99), kVideoSeconds + 0.05) << advanced->body.dump();
  const double landed = number_or(seeked->body, "currentTime", -1);
  EXPECT_GE(landed, 1.9) << seeked->body.dump();
  EXPECT_LE(landed, kVideoSeconds) << seeked->body.dump();
  EXPECT_NEAR(number_or(seeked->body, "duration", -1), kVideoSeconds, 0.2) << seeked->body.dump();
  EXPECT_GE(number_or(seeked->body, "readyState", -1), 2) << "a frame at the new position is available";

  const long long to_metadata = ms_between(opened_at, metadata->at);
  const long long to_advanced = ms_between(opened_at, advanced->at);
  const long long to_seeked = ms_between(opened_at, seeked->at);
  std::printf("[ measured ] window to metadata %lld ms, to currentTime > 0.5 s %lld ms, to seeked %lld ms"
              " (duration %.3f s, passed at %.3f s, landed at %.3f s)\n",
              to_metadata, to_advanced, to_seeked, number_or(metadata->body, "duration", -1),
              number_or(advanced->body, "currentTime", -1), landed);
  RecordProperty("window_to_metadata_ms", static_cast<int>(to_metadata));
  RecordProperty("window_to_advanced_ms", static_cast<int>(to_advanced));
  RecordProperty("window_to_seeked_ms", static_cast<int>(to_seeked));
  // Playback runs on the media clock: passing 0.5 s of the clip takes real
  // time, so a report that came sooner was not playback.
  EXPECT_GE(ms_between(metadata->at, advanced->at), 300) << all;
}

// A clip this small is read whole in one request, so the seek above is served
// from what was already downloaded; longer videos depend on ranges, which the
// page therefore asks for itself, across origins as the video element does.
TEST_F(MediaPlaybackTest, TheVideoAddressAnswersByteRangesToThePage) {
  const std::string rel = media->video.local_rel_path.value_or("");
  ASSERT_EQ(rel.rfind("user/", 0), 0u) << rel;
  const std::string stored = test::read_file(media_dir(media->data.path()) / rel);
  ASSERT_GT(stored.size(), 200u);

  auto reports = run_page("range", "index.html#range", {"ranges"}, 15s);
  const Report* ranges = find_kind(reports, "ranges");
  ASSERT_NE(ranges, nullptr) << "the page never reported its ranges:" << dump_all(reports);
  EXPECT_EQ(ranges->body.value("url", ""), media->server->base_url() + "user%2F" + rel.substr(5));
  const json& answers = ranges->body["answers"];
  ASSERT_TRUE(answers.is_array() && answers.size() == 2) << ranges->body.dump();

  auto bytes_of = [](const json& answer) {
    std::string out;
    if (answer.contains("bytes") && answer["bytes"].is_array()) {
      for (const auto& b : answer["bytes"]) out.push_back(static_cast<char>(b.get<int>()));
    }
    return out;
  };
  const json& middle = answers[0];
  EXPECT_EQ(middle.value("status", 0), 206) << middle.value("failed", "");
  EXPECT_EQ(middle.value("type", ""), "video/webm");
  EXPECT_TRUE(same_bytes(bytes_of(middle), stored.substr(100, 100))) << "bytes 100 to 199 of the stored file";
  const json& tail = answers[1];
  EXPECT_EQ(tail.value("status", 0), 206) << tail.value("failed", "");
  EXPECT_TRUE(same_bytes(bytes_of(tail), stored.substr(stored.size() - 50))) << "the last 50 bytes of the stored file";
}

TEST_F(MediaPlaybackTest, ImportedPngLoadsInAnImageThroughTheSameAddressForm) {
  ASSERT_EQ(media->picture.kind, MediaKind::image);
  ASSERT_EQ(media->picture.mime, std::optional<std::string>("image/png"));
  const std::string rel = media->picture.local_rel_path.value_or("");
  ASSERT_EQ(rel.rfind("user/", 0), 0u) << rel;
  const int served_before = media->served.load();

  auto reports = run_page("picture", "index.html#picture", {"picture-loaded", "picture-failed"}, 15s);
  const std::string all = dump_all(reports);
  ASSERT_FALSE(find_kind(reports, "picture-failed")) << "the picture failed:" << all;
  const Report* loaded = find_kind(reports, "picture-loaded");
  ASSERT_NE(loaded, nullptr) << "the picture never loaded:" << all;

  EXPECT_EQ(loaded->body.value("url", ""), media->server->base_url() + "user%2F" + rel.substr(5));
  EXPECT_EQ(number_or(loaded->body, "naturalWidth", -1), kPictureWidth) << loaded->body.dump();
  EXPECT_EQ(number_or(loaded->body, "naturalHeight", -1), kPictureHeight) << loaded->body.dump();
  EXPECT_GT(media->served.load(), served_before) << "the picture was not fetched from the media server";
  std::printf("[ measured ] window to picture loaded %lld ms\n", ms_between(opened_at, loaded->at));
}

}  // namespace
}  // namespace mv::platform

int main(int argc, char** argv) {
  ::setenv("LANG", "C.UTF-8", 1);
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  if (mv::platform::g_media) {
    if (mv::platform::g_media->server) mv::platform::g_media->server->stop();
  }
  if (mv::platform::g_world) {
    mv::platform::g_world->gtk.end();
    delete mv::platform::g_world;
  }
  delete mv::platform::g_media;
  return result;
}
