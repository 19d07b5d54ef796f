// The Linux host against a real X server (a private Xvfb) and real WebKit:
// pages served from memory under their policy, the bridge (commands, raw
// uploads, events, media addresses, file drops from another program), the
// refusal of other origins, popup window flags and placement, focus and
// destroy events per window instance, the main thread, custom schemes with
// streamed ranges, restart in place and the exit rule.
//
// WebKit starts once per process, so every test shares one host. ctest runs
// each test in a process of its own; run by hand, the tests run in file order
// and the exit test, which ends the loop, comes last.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <X11/Xatom.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/gtk_host.h"
#include "platform/linux/page_bridge.h"
#include "support/test_util.h"
#include "support/gtk_world.h"

namespace mv::platform {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The display is started at this size, and the monitor test expects the host to report exactly
// these numbers. The pointer tests use fixed screen coordinates: a 480 x 360 window placed at 600,
// 100 ends at 1080, 460, so the screen has to stay at least that large.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// The inline script is there to fail: the page test expects window.__inline to stay undefined
// under the content security policy. The root element exists so that its computed colour shows
// whether app.css was applied.
constexpr const char* kIndexHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>host test</title>
<link rel="stylesheet" href="app.css" crossorigin>
<script type="module" src="app.js" crossorigin></script>
<script>window.__inline = true;</script>
</head><body style="margin:0"><div id="root" style="width:10px">x</div></body></html>)";

// An unusual colour, so that the computed style can only come from this sheet. The page test
// compares the exact text "rgb(1, 2, 3)".
constexpr const char* kAppCss = "#root { color: rgb(1, 2, 3); }";

// The marker is drawn afresh on each load, so an unchanged value proves that the same document is
// still there. The "ready" command goes out once per load too; open_page and w_readies count those
// calls to tell a new load from an earlier one.
constexpr const char* kAppJs = R"(window.__marker = 'page-' + Math.random();
window.__MORVANITH__.invoke('ready', { href: location.href });)";

// The pattern a raw upload carries, byte i.
std::uint8_t raw_byte(std::size_t i) { return static_cast<std::uint8_t>((i * 31 + 7) & 255); }

// ---- the display, the host and what reaches them, shared by every test ----

struct World {
  // Owns the display and the host. main calls end() on it before the World is deleted.
  test::GtkWorld gtk;
  // Borrowed from gtk, and null until the start has succeeded. SetUp tests this pointer and prints
  // error when it is null.
  GtkHost* host = nullptr;
  std::string error;

  // Guards invocations, exit_requests and allow_exit, which the host's handlers and the tests both
  // touch. It is held just for the access itself and not while a command is being answered.
  std::mutex mutex;
  // Grows for the life of the process and is not cleared between tests. A test therefore compares
  // a count taken before with one taken after, or filters by a window label of its own.
  std::vector<Invocation> invocations;
  std::vector<std::optional<int>> exit_requests;
  // The single switch behind the exit handler's answer. Only the last test and its emergency timer
  // set it to true.
  bool allow_exit = false;
  std::thread::id main_thread;

  // Returns copies taken under the lock, so a caller can go through them while it pumps the loop
  // and new commands are being appended.
  std::vector<Invocation> invocations_named(const std::string& command) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Invocation> out;
    for (const auto& i : invocations) {
      if (i.command == command) out.push_back(i);
    }
    return out;
  }

  // The first call starts the display and the host, and later calls return the same object. A
  // failed start is not tried again: the World stays with its error set, and each later SetUp
  // reports that.
  static World& get() {
    static World* world = create();
    return *world;
  }

 private:
  static World* create();
  // Takes the invocation by value because the "raw" branch indexes its headers with [], which adds
  // an empty entry for a missing name. The copy in the log is made earlier and stays as the host
  // delivered it.
  void handle(Invocation invocation, CommandResponder respond);
};

// Stays null when every test was skipped before asking for a World. main relies on that to know
// whether there is anything to tear down.
World* g_world = nullptr;

World* World::create() {
  auto* w = new World;
  // Set before the start is attempted, so that main also ends and deletes a World whose display or
  // host did not come up.
  g_world = w;
  // A proxy that answers nothing: the host's web views must not use it.
  ::setenv("http_proxy", "http://127.0.0.1:9/", 1);
  ::setenv("HTTP_PROXY", "http://127.0.0.1:9/", 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  GtkHostOptions options;
  // The provider behind the page's origin. An answer of nullopt reaches the page as a 404, which
  // the page test checks with missing.js.
  options.pages = [](std::string_view path) -> std::optional<PageAsset> {
    if (path == "/index.html") return PageAsset{"text/html; charset=utf-8", kIndexHtml};
    if (path == "/app.css") return PageAsset{"text/css", kAppCss};
    if (path == "/app.js") return PageAsset{"text/javascript", kAppJs};
    return std::nullopt;
  };
  // The program's icon, and a picture that does not decode (left out).
  std::string icon = test::read_file(std::filesystem::path(MV_TEST_DATA_DIR) / ".." / ".." / "icons" / "32x32.png");
  options.window_icons_png = {std::vector<std::uint8_t>(icon.begin(), icon.end()), {'n', 'o', 't', ' ', 'a', ' ', 'p'}};
  w->error = w->gtk.start(kScreenWidth, kScreenHeight, std::move(options));
  if (!w->error.empty()) return w;
  w->host = w->gtk.host();
  // The thread that first asks for the World is the one that runs the tests and pumps the loop.
  // The post_and_wait test compares the thread its job ran on with this id.
  w->main_thread = std::this_thread::get_id();
  w->host->set_command_handler([w](Invocation i, CommandResponder r) { w->handle(std::move(i), std::move(r)); });
  // The program's own rule: refuse requests without a code, unless told to let
  // everything through.
  w->host->set_exit_request_handler([w](std::optional<int> code) {
    std::lock_guard<std::mutex> lock(w->mutex);
    // The code is recorded but does not influence the answer: while allow_exit is false,
    // request_exit(3) is refused just like the request without a code that follows the last
    // window's closing.
    w->exit_requests.push_back(code);
    return w->allow_exit;
  });
  return w;
}

// Plays the program's side of the bridge. Each command name picks one kind of answer: JSON text,
// an error, a late answer, a malformed one or none, so that the tests can see what the page's
// promise makes of it.
void World::handle(Invocation invocation, CommandResponder respond) {
  {
    // Logged before the answer is given, so once a page has its result the entry is sure to be in
    // the log. The scope ends the lock before respond runs.
    std::lock_guard<std::mutex> lock(mutex);
    invocations.push_back(invocation);
  }
  const std::string& c = invocation.command;
  if (c == "ready") {
    respond(std::string("null"));
  } else if (c == "echo") {
    respond(invocation.args_json);
  } else if (c == "fail") {
    respond(make_error("boom ✗ " + invocation.args_json));
  } else if (c == "later") {
    // Answers from another thread after the handler has returned. The responder is captured by
    // value because the handler's own copy is gone by then.
    std::thread([respond] {
      std::this_thread::sleep_for(20ms);
      respond(std::string(R"({"late":true})"));
    }).detach();
  } else if (c == "not-json") {
    // Text that does not parse as JSON. The page must see a rejection with the bridge's own
    // message, not a broken result.
    respond(std::string("{oops"));
  } else if (c == "silent") {
    // drops the responder unanswered
  } else if (c == "raw") {
    // A missing body counts as empty and gives size 0 with match true, so the test has to check
    // the size as well as the match.
    const std::string& body = invocation.raw_body.value_or("");
    bool match = true;
    // The cast matters where char is signed: byte 8 of the pattern is 8 * 31 + 7 = 255, which a
    // signed char would hold as -1 and which would then not equal 255. The loop stops at the first
    // byte that differs.
    for (std::size_t i = 0; i < body.size() && match; ++i) match = static_cast<std::uint8_t>(body[i]) == raw_byte(i);
    respond(json{{"size", body.size()},
                 {"match", match},
                 {"name", invocation.headers["x-file-name"]},
                 {"type", invocation.headers["content-type"]}}
                .dump());
  } else if (c == "raw-fail") {
    respond(make_error("Invalid binary upload payload."));
  } else {
    // Any name not handled above is rejected with its own name in the text, as the "nope" case
    // expects.
    respond(make_error("Command " + c + " not found"));
  }
}

// ---- driving the loop and the pages ----

using test::pump_for;
using test::pump_once;
using test::pump_until;

// Lives on the heap because the engine's answer may come after js() has stopped waiting. Exactly
// one side frees it: js() when the call finished in time, on_js_done when abandoned is set. Both
// run on the main thread, so the flags need no lock.
struct JsCall {
  bool done = false;
  bool abandoned = false;  // the caller gave up waiting; the callback frees it
  std::optional<std::string> json_text;
  std::string error;
};

void on_js_done(GObject* view, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<JsCall*>(data);
  // Nobody reads the result any more, but the call still has to be finished so that its value or
  // error is released. After that the callback is the last user of the JsCall and deletes it.
  if (call->abandoned) {
    g_autoptr(GError) ignored = nullptr;
    if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &ignored)) {
      g_object_unref(v);
    }
    delete call;
    return;
  }
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    // A null text leaves both json_text and error empty, and js() turns that state into a JSON
    // null.
    char* text = jsc_value_to_json(value, 0);
    if (text) call->json_text = text;
    g_free(text);
    g_object_unref(value);
  } else {
    // The stand-by text keeps error from being empty, because js() reads an empty error without a
    // result as success.
    call->error = error ? error->message : "no value";
  }
  g_clear_error(&error);
  call->done = true;
}

// Runs `body` as an async function in the page and returns its result as
// parsed JSON (null for undefined); a failure as {"js-error": text}.
json js(const std::string& label, const std::string& body) {
  // A missing window gives a js-error object instead of a crash, so the comparison in the calling
  // test fails with the label in its output.
  WebKitWebView* view = World::get().host->web_view(label);
  if (!view) return json{{"js-error", "no window " + label}};
  auto* call = new JsCall;
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_js_done, call);
  // Pumping is what lets the engine deliver its answer, so js() can be used only on the main
  // thread. Other events of the loop run during the wait as well.
  if (!pump_until([&] { return call->done; })) {
    // From here on the callback owns the call, so it must not be deleted or read on this side.
    call->abandoned = true;
    return json{{"js-error", "timed out"}};
  }
  // For example, "return 6 * 7;" arrives as the text 42 and is returned as the number 42, a script
  // without a result gives null, and one that throws gives {"js-error": message}.
  json out = call->json_text ? json::parse(*call->json_text)
                             : call->error.empty() ? json(nullptr) : json{{"js-error", call->error}};
  delete call;
  return out;
}

// The base for the windows of these tests. It leaves the other flags at the defaults of
// WindowOptions, so a test that needs a window hidden, unfocused or built as a popup sets that
// itself.
WindowOptions page_window(const std::string& label) {
  WindowOptions o;
  o.label = label;
  o.route = "index.html#/dashboard";
  o.title = "Morvanith " + label;
  o.width = 480;
  o.height = 360;
  return o;
}

// How often the page in the window has called "ready" (once per load).
std::size_t w_readies(const std::string& label) {
  // Adds the comparison as 0 or 1, so loads of other windows do not count.
  std::size_t n = 0;
  for (const auto& i : World::get().invocations_named("ready")) n += i.window_label == label;
  return n;
}

// Builds the window and waits until its page's script has called "ready".
::testing::AssertionResult open_page(const WindowOptions& options, WindowEventHandler handler = {}) {
  // The calls are counted before the window is built because a label can be used again. When
  // "destroyed-main" is opened a second time, one earlier "ready" is already in the log, and only
  // a second one shows that the new page is running.
  World& w = World::get();
  std::size_t before = 0;
  for (const auto& i : w.invocations_named("ready")) before += i.window_label == options.label;
  Status built = w.host->build_window(options, std::move(handler));
  if (!built) return ::testing::AssertionFailure() << "build_window: " << built.error();
  bool ready = pump_until([&] {
    std::size_t now = 0;
    for (const auto& i : w.invocations_named("ready")) now += i.window_label == options.label;
    return now > before;
  });
  if (!ready) return ::testing::AssertionFailure() << "the page of " << options.label << " never called ready";
  WebKitWebView* view = w.host->web_view(options.label);
  // The script calls "ready" while the document may still be loading. Waiting for the end keeps
  // the last load events of this page out of tests that connect to load-changed afterwards.
  if (!pump_until([&] { return !webkit_web_view_is_loading(view); })) {
    return ::testing::AssertionFailure() << "the page of " << options.label << " never finished loading";
  }
  return ::testing::AssertionSuccess();
}

// The window with our page, built unless an earlier test left it open.
::testing::AssertionResult ensure_page(const std::string& label) {
  // Checks nothing but the label, so the page may carry state from an earlier test in the same
  // process. Tests that use it have to undo what they leave in the page, such as listeners.
  if (World::get().host->window_exists(label)) return ::testing::AssertionSuccess();
  return open_page(page_window(label));
}

// The window with our page, shown with its top-left corner at x, y on screen.
::testing::AssertionResult open_shown_at(const std::string& label, int x, int y) {
  WindowOptions o = page_window(label);
  // Built hidden, then moved, then shown, so the window first appears where the pointer tests
  // expect it.
  o.visible = false;
  if (auto opened = open_page(o); !opened) return opened;
  GtkHost* host = World::get().host;
  host->set_window_position(label, x, y);
  host->show_and_focus(label);
  if (!pump_until([&] { return host->window_visible(label); })) {
    return ::testing::AssertionFailure() << label << " never showed";
  }
  return ::testing::AssertionSuccess();
}

void close_if_open(const std::string& label) {
  if (World::get().host->window_exists(label)) World::get().host->close_window(label);
}

// Captures a process's standard output.
std::string run_command(const std::string& command) {
  // Blocks the calling thread until the command ends, so commands whose effect the loop must
  // handle while they run, such as a drag, are started from another thread. A missing tool makes
  // "command -v" print nothing, and the tests skip on that empty text.
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Returns 0 when there is no such window or when it has no X window yet. The id belongs to one
// window instance, so it has to be asked for again after a label is rebuilt.
unsigned long xid_of(const std::string& label) {
  GtkWindow* window = World::get().host->gtk_window(label);
  GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

class GtkHostTest : public ::testing::Test {
 protected:
  // Availability is checked before World::get(), so a machine without Xvfb or dbus-daemon skips
  // each test without starting anything.
  void SetUp() override {
    if (!test::GtkWorld::available()) GTEST_SKIP() << "no Xvfb or dbus-daemon";
    World& w = World::get();
    ASSERT_TRUE(w.host) << w.error;
    host = w.host;
  }
  GtkHost* host = nullptr;
};

// ---- the page ----

TEST_F(GtkHostTest, ServesThePageFromTheProviderUnderItsPolicy) {
  auto start = Clock::now();
  ASSERT_TRUE(open_page(page_window("main")));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  std::printf("[ measured ] build_window to the page's first command: %lld ms\n", static_cast<long long>(ms));
  RecordProperty("build_to_first_command_ms", static_cast<int>(ms));

  // Four facts in one script: the address, the colour from the stylesheet, the blocked inline
  // script and the bridge's exact set of functions. The keys are sorted so that their order does
  // not matter; a new bridge function has to be added to the expected list.
  EXPECT_EQ(js("main", R"(return [location.href,
      getComputedStyle(document.getElementById('root')).color,
      typeof window.__inline,
      Object.keys(window.__MORVANITH__).sort()];)"),
            json::parse(R"J(["morvanith://app/index.html#/dashboard", "rgb(1, 2, 3)", "undefined",
                             ["convertFileSrc", "invoke", "invokeRaw", "listen", "onDragDrop"]])J"))
      << "the stylesheet and module script load; the inline script is blocked by the policy";

  // Fetches are made by the page itself, so the status and headers are those the page sees. No
  // media server is set at this point, so the policy must equal the one built from nullopt.
  EXPECT_EQ(js("main", R"(const missing = await fetch('missing.js');
      const index = await fetch('index.html');
      return [missing.status, index.headers.get('content-type'), index.headers.get('content-security-policy')];)"),
            json::array({404, "text/html; charset=utf-8", bridge::content_security_policy(std::nullopt)}));

  // Each attempt has its own try, so one that throws does not keep the next from being made. Only
  // the final state counts: invoke must still be a function.
  EXPECT_EQ(js("main", R"(try { window.__MORVANITH__ = 1; } catch (e) {}
      try { delete window.__MORVANITH__; } catch (e) {}
      try { window.__MORVANITH__.invoke = null; } catch (e) {}
      return typeof window.__MORVANITH__.invoke;)"),
            "function")
      << "the page cannot replace or take apart its bridge";
}

TEST_F(GtkHostTest, InvokeResolvesWithTheResultAndRejectsWithTheErrorText) {
  ASSERT_TRUE(ensure_page("main"));
  struct Case {
    const char* call;
    const char* expected;
  };
  const Case cases[] = {
      {"invoke('echo', {a: 1, b: 'é✓', c: [true, null], d: {e: 1.5}})",
       R"({"ok": {"a": 1, "b": "é✓", "c": [true, null], "d": {"e": 1.5}}})"},
      {"invoke('echo', {s: 'a\\u{1F600}b 中'})", R"({"ok": {"s": "a\ud83d\ude00b \u4e2d"}})"},
      {"invoke('echo')", R"({"ok": {}})"},
      {"invoke('echo', null)", R"({"ok": {}})"},
      {"invoke('ready')", R"({"ok": null})"},
      {"invoke('fail', {x: 1})", R"({"err": "boom ✗ {\"x\":1}", "type": "string"})"},
      {"invoke('later')", R"({"ok": {"late": true}})"},
      {"invoke('not-json')", R"({"err": "the command's result is not JSON", "type": "string"})"},
      {"invoke('silent')", R"({"err": "the command gave no answer", "type": "string"})"},
      {"invoke('nope')", R"({"err": "Command nope not found", "type": "string"})"},
  };
  for (const Case& c : cases) {
    // Turns both outcomes into a value. The type is reported too, because a rejection must carry a
    // plain string and not an Error object.
    std::string body = std::string("try { return {ok: await window.__MORVANITH__.") + c.call +
                       "}; } catch (e) { return {err: e, type: typeof e}; }";
    EXPECT_EQ(js("main", body), json::parse(c.expected)) << c.call;
  }
  auto echoes = World::get().invocations_named("echo");
  // front() is the oldest "echo" in the log. It is the first case of the table only as long as no
  // test earlier in the file sends that command.
  ASSERT_FALSE(echoes.empty());
  EXPECT_EQ(echoes.front().window_label, "main");
  EXPECT_EQ(json::parse(echoes.front().args_json), json::parse(R"({"a":1,"b":"é✓","c":[true,null],"d":{"e":1.5}})"));
  EXPECT_FALSE(echoes.front().raw_body.has_value());
}

TEST_F(GtkHostTest, InvokeRawCarriesAMebibyteAndItsHeaders) {
  ASSERT_TRUE(ensure_page("main"));
  // 1 << 20 is 1048576 bytes, filled with the same pattern as raw_byte: 7, 38, 69 and so on, with
  // byte 8 at 255 and byte 9 wrapping to 30. The file name is sent percent-encoded and must arrive
  // unchanged, as a%26b.mov.
  json out = js("main", R"(const n = 1 << 20;
      const bytes = new Uint8Array(n);
      for (let i = 0; i < n; i++) bytes[i] = (i * 31 + 7) & 255;
      const t0 = performance.now();
      const result = await window.__MORVANITH__.invokeRaw('raw', bytes,
          {'X-File-Name': 'a%26b.mov', 'Content-Type': 'application/octet-stream'});
      const ms = performance.now() - t0;
      let failure;
      try { await window.__MORVANITH__.invokeRaw('raw-fail', new Uint8Array([1, 2, 3]), {}); }
      catch (e) { failure = e; }
      return {result, failure, ms};)");
  EXPECT_EQ(out["result"], json::parse(R"({"size": 1048576, "match": true, "name": "a%26b.mov",
                                           "type": "application/octet-stream"})"))
      << out.dump();
  EXPECT_EQ(out["failure"], "Invalid binary upload payload.");
  std::printf("[ measured ] 1 MiB raw command round trip: %.1f ms\n", out.value("ms", -1.0));

  auto raws = World::get().invocations_named("raw");
  // Counts over the whole life of the process, so this holds only while no other test sends a
  // "raw" command.
  ASSERT_EQ(raws.size(), 1u);
  EXPECT_EQ(raws[0].window_label, "main");
  EXPECT_EQ(raws[0].args_json, "{}");
  ASSERT_TRUE(raws[0].raw_body.has_value());
  EXPECT_EQ(raws[0].raw_body->size(), 1u << 20);
  EXPECT_EQ(raws[0].headers.count("X-File-Name"), 0u) << "header names arrive in lower case";
  EXPECT_EQ(raws[0].headers.count("x-morvanith-invoke"), 0u) << "the bridge's own marker stays with the host";
}

TEST_F(GtkHostTest, EventsReachListenersUntilTheyUnlisten) {
  ASSERT_TRUE(ensure_page("main"));
  // Two listeners on one name show that each gets every event, and the third, on another name,
  // that names are kept apart. The handles are stored on window because later scripts need them to
  // unlisten.
  ASSERT_EQ(js("main", R"(window.__got = [];
      window.__un = await window.__MORVANITH__.listen('tick-1', (e) => __got.push(e));
      window.__un2 = await window.__MORVANITH__.listen('tick-1', (e) => __got.push({second: e.payload}));
      window.__unOther = await window.__MORVANITH__.listen('tick-2', (e) => __got.push(e));
      return typeof __un;)"),
            "function");

  EXPECT_TRUE(host->emit("tick-1", R"({"n": 1})"));
  EXPECT_TRUE(host->emit_to("main", "tick-1", "2"));
  // Sending to a label without a window, or an event that nobody listens for, still reports true.
  // The return value speaks of a well-formed event, not of a listener having heard it.
  EXPECT_TRUE(host->emit_to("elsewhere", "tick-1", "3"));
  EXPECT_TRUE(host->emit("unheard", "4"));
  // The main thread waits in join() here and does not pump, so an emit from another thread must
  // return without needing the main thread. Otherwise this line would hang.
  std::thread([this] { EXPECT_TRUE(host->emit("tick-1", R"("from a thread")")); }).join();
  pump_for(20ms);  // an emit from another thread goes out with the next turn of the loop
  // Text that would end a script or a line if it were pasted in unescaped.
  EXPECT_TRUE(host->emit("tick-2", json("\u2028</script>'\"\\").dump()));
  pump_for(50ms);
  // Seven entries: three "tick-1" events heard by two listeners each, and one "tick-2". The
  // payload 3, sent to "elsewhere", must be missing.
  EXPECT_EQ(js("main", "return __got;"), json::parse(R"([
      {"event": "tick-1", "payload": {"n": 1}}, {"second": {"n": 1}},
      {"event": "tick-1", "payload": 2}, {"second": 2},
      {"event": "tick-1", "payload": "from a thread"}, {"second": "from a thread"},
      {"event": "tick-2", "payload": "\u2028</script>'\"\\"}])"));

  // __un is called twice on purpose: unlistening again must neither throw nor detach another
  // listener.
  ASSERT_EQ(js("main", "__un(); __un2(); __un(); __got = []; return true;"), true);
  EXPECT_TRUE(host->emit("tick-1", "5"));
  EXPECT_TRUE(host->emit("tick-2", "6"));
  // Nothing is pumped between the emits and this script, so events sent from the main thread must
  // reach the page ahead of a script that is started after them.
  EXPECT_EQ(js("main", "return __got;"), json::parse(R"([{"event": "tick-2", "payload": 6}])"))
      << "only the listener still attached hears its event";

  // False is the answer to malformed input: an event name with a space or an exclamation mark, or
  // a payload that is not JSON.
  EXPECT_FALSE(host->emit("bad name!", "1"));
  EXPECT_FALSE(host->emit_to("main", "tick 1", "1"));
  EXPECT_FALSE(host->emit("tick-1", "{not json"));
  // "main" can stay open for the next test, so its last listener is taken off.
  js("main", "__unOther(); return true;");
}

// ---- other origins ----

void count_load_start(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) ++*static_cast<int*>(data);
}

TEST_F(GtkHostTest, RefusesNavigationToAnyOtherOrigin) {
  // For each target the test watches three signs of a navigation: a load that starts, a changed
  // address and a lost marker. Any of them alone could miss a load that begins and is then
  // dropped.
  ASSERT_TRUE(ensure_page("main"));
  WebKitWebView* view = host->web_view("main");
  // Copied into a string, since the engine's own text need not outlive a change of address.
  std::string page = webkit_web_view_get_uri(view);
  json marker = js("main", "return window.__marker;");
  int starts = 0;
  // The handler writes to the local starts, so it has to be disconnected before this function
  // returns.
  gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(count_load_start), &starts);
  // Besides plain foreign addresses the list holds the media scheme, which pages may fetch from
  // but not navigate to, and a host that merely begins like our own: app.evil instead of app.
  const char* targets[] = {"http://example.com/",        "https://example.com/x", "data:text/html,<p>hi</p>",
                           "file:///etc/hostname",       "mvmedia://localhost/x", "morvanith://app.evil/index.html",
                           "ftp://example.com/"};
  for (const char* target : targets) {
    js("main", "location.href = " + json(target).dump() + "; return true;");
    // A refused navigation gives no signal to wait for, so the loop is simply given time in which
    // a load would have started.
    pump_for(300ms);
    EXPECT_EQ(starts, 0) << target;
    EXPECT_EQ(webkit_web_view_get_uri(view), page) << target;
    EXPECT_EQ(js("main", "return window.__marker;"), marker) << target << ": the same document is still there";
  }
  int toplevels = static_cast<int>(g_list_length(gtk_window_list_toplevels()));
  // Two ways for a page to ask for a new window, both with our own address: even that must not
  // open one. The count of top-level windows shows it.
  js("main", R"(window.open('morvanith://app/index.html');
      const a = document.createElement('a'); a.href = 'index.html'; a.target = '_blank';
      document.body.appendChild(a); a.click(); return true;)");
  pump_for(300ms);
  EXPECT_EQ(static_cast<int>(g_list_length(gtk_window_list_toplevels())), toplevels) << "no new windows";
  g_signal_handler_disconnect(view, id);
}

void note_load_finished(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
}

TEST_F(GtkHostTest, ADocumentOfAnotherOriginGetsNoBridge) {
  ASSERT_TRUE(open_page(page_window("foreign")));
  WebKitWebView* view = host->web_view("foreign");
  bool finished = false;
  gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(note_load_finished), &finished);
  // Loaded through the engine directly, not by the page, which is how a foreign document gets into
  // the window despite the navigation rule.
  webkit_web_view_load_html(view, "<p>someone else's page</p>", "about:blank");
  ASSERT_TRUE(pump_until([&] {
    // The address is part of the condition because a late "finished" of the first page would also
    // set the flag.
    return finished && !webkit_web_view_is_loading(view) && std::string(webkit_web_view_get_uri(view)) == "about:blank";
  }));
  g_signal_handler_disconnect(view, id);
  // The count before the attempts; it must be the same afterwards, since a command that ran would
  // be logged even if its answer were lost.
  std::size_t echoes = World::get().invocations_named("echo").size();

  // The bridge object is absent here, so the script goes round it to the two channels beneath: the
  // message handler and the upload address. The upload is tried with and without the bridge's
  // marker header, so that knowing the header does not help a foreign page.
  json out = js("foreign", R"(const result = {bridge: typeof window.__MORVANITH__};
      try {
        await window.webkit.messageHandlers.morvanithInvoke.postMessage({cmd: 'echo', args: '{}'});
        result.message = 'answered';
      } catch (e) { result.message = String(e && e.message !== undefined ? e.message : e); }
      result.post = [];
      for (const headers of [{}, {'X-Morvanith-Invoke': '1'}]) {
        try {
          const r = await fetch('morvanith://app/__invoke/echo', {method: 'POST', body: 'x', headers});
          result.post.push(r.status);
        } catch (e) { result.post.push('failed'); }
      }
      return result;)");
  EXPECT_EQ(out["bridge"], "undefined");
  EXPECT_EQ(out["message"], "refused: commands come only from the program's own page") << out.dump();
  EXPECT_EQ(out["post"], json::parse(R"(["failed", "failed"])")) << out.dump();
  EXPECT_EQ(World::get().invocations_named("echo").size(), echoes) << "no command ran for the foreign document";
  host->close_window("foreign");
}

// ---- windows ----

TEST_F(GtkHostTest, PopupWindowIsAboveSkipsTheTaskbarAndSitsBottomRight) {
  if (run_command("command -v xprop").empty() || run_command("command -v xwininfo").empty()) {
    GTEST_SKIP() << "no xprop and xwininfo (x11-utils) to read the window back";
  }
  WindowOptions o = page_window("reminder-hud");
  o.route = "index.html#/hud";
  o.title = "Morvanith Reminder";
  o.width = 392;
  o.height = 276;
  o.decorations = false;
  o.transparent = true;
  o.always_on_top = true;
  o.all_workspaces = true;
  o.skip_taskbar = true;
  o.resizable = false;
  o.focused = false;
  o.visible = false;
  o.shadow = false;
  o.popup = true;
  ASSERT_TRUE(open_page(o));
  EXPECT_TRUE(host->window_exists("reminder-hud"));
  EXPECT_FALSE(host->window_visible("reminder-hud")) << "built hidden";

  auto monitor = host->primary_monitor();
  ASSERT_TRUE(monitor.has_value());
  EXPECT_EQ(monitor->scale, 1.0);
  // Both sums keep a margin of 18 pixels to the work area's right and bottom edges. When the work
  // area is the whole 1920 x 1080 screen, x is 1920 - 18 - 392 = 1510 and y is 1080 - 18 - 276 =
  // 786.
  std::int32_t x = monitor->work_x + static_cast<std::int32_t>(monitor->work_width) - 18 - 392;
  std::int32_t y = monitor->work_y + static_cast<std::int32_t>(monitor->work_height) - 18 - 276;
  host->set_window_size("reminder-hud", 392, 276);
  host->set_window_position("reminder-hud", x, y);
  host->show_without_focus("reminder-hud");
  ASSERT_TRUE(pump_until([&] { return host->window_visible("reminder-hud"); }));
  pump_for(100ms);

  unsigned long xid = xid_of("reminder-hud");
  ASSERT_NE(xid, 0u);
  std::string props = run_command("xprop -id " + std::to_string(xid) + " _NET_WM_STATE _NET_WM_WINDOW_TYPE WM_HINTS");
  // The two window types are matched as one string because their order counts: a window manager
  // takes the first type it knows, so the utility type serves those that do not know the KDE one.
  for (const char* expected : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                               "_NET_WM_STATE_STICKY",
                               "_KDE_NET_WM_WINDOW_TYPE_CRITICAL_NOTIFICATION, _NET_WM_WINDOW_TYPE_UTILITY",
                               "Client accepts input or input focus: False"}) {
    EXPECT_NE(props.find(expected), std::string::npos) << expected << " missing from:\n" << props;
  }
  std::string info = run_command("xwininfo -id " + std::to_string(xid));
  // The line break belongs to the match, so that 1510 cannot be found at the start of a longer
  // number.
  EXPECT_NE(info.find("Absolute upper-left X:  " + std::to_string(x) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left Y:  " + std::to_string(y) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Width: 392\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 276\n"), std::string::npos) << info;
  host->close_window("reminder-hud");
  // Asked without pumping: close_window must have removed the label by the time it returns.
  EXPECT_FALSE(host->window_exists("reminder-hud"));
  EXPECT_FALSE(host->window_visible("reminder-hud"));
}

TEST_F(GtkHostTest, DestroyedGoesOnlyToTheHandlerOfItsOwnWindow) {
  std::vector<WindowEvent> first;
  std::vector<WindowEvent> second;
  // Each handler keeps a reference to its vector, so the vectors are declared before the windows
  // and outlive them.
  auto record = [](std::vector<WindowEvent>& into) {
    return [&into](WindowEvent e) {
      if (e == WindowEvent::Destroyed) into.push_back(e);
    };
  };
  WindowOptions o = page_window("reused");
  o.visible = false;
  ASSERT_TRUE(host->build_window(o, record(first)));
  EXPECT_FALSE(host->build_window(o, record(second))) << "one window per label";
  // Popups are built and closed again and again: closing must free the view.
  gpointer view = host->web_view("reused");
  gpointer window = host->gtk_window("reused");
  g_object_add_weak_pointer(G_OBJECT(view), &view);
  g_object_add_weak_pointer(G_OBJECT(window), &window);
  host->close_window("reused");
  EXPECT_TRUE(pump_until([&] { return view == nullptr && window == nullptr; }, 5s))
      << "the closed window and its web view are finalized";
  ASSERT_TRUE(host->build_window(o, record(second)));
  // The first window has had its one event, and building a second window under the same label must
  // not send it another.
  EXPECT_EQ(first, std::vector<WindowEvent>{WindowEvent::Destroyed});
  EXPECT_TRUE(second.empty()) << "the new window's handler heard nothing of the old one";
  host->close_window("reused");
  // No pump since the close: the destroyed event has to be delivered before close_window returns.
  EXPECT_EQ(first, std::vector<WindowEvent>{WindowEvent::Destroyed});
  EXPECT_EQ(second, std::vector<WindowEvent>{WindowEvent::Destroyed});
  host->close_window("reused");  // unknown by now: ignored
  EXPECT_EQ(second.size(), 1u);
}

// ---- what other programs do to our windows ----

// A client of our own display, as another program would be.
class OtherClient {
 public:
  // Null selects the display named in the environment. A connection of its own makes the server
  // treat these requests as coming from another program.
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (display_) XCloseDisplay(display_);
  }
  // A copy would close the same connection a second time.
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;
  bool ok() const { return display_ != nullptr; }

  void destroy(unsigned long xid) { done(XDestroyWindow(display_, xid)); }
  void unmap(unsigned long xid) { done(XUnmapWindow(display_, xid)); }
  // What a window manager does to minimise: the hidden state in _NET_WM_STATE.
  void set_hidden(unsigned long xid, bool hidden) {
    // Xlib takes 32-bit property items as an array of longs, and Atom is such a long, so the
    // address of value can be passed as it is. The property is replaced whole: with a count of 1
    // hidden is its only state, with 0 it is left empty.
    Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    Atom value = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
    done(XChangeProperty(display_, xid, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value),
                         hidden ? 1 : 0));
  }

 private:
  // The request is made while the argument is evaluated, and XSync then waits until the server has
  // dealt with it. When a method returns, the change has happened on the server, though our own
  // window may not have heard of it yet.
  void done(int) { XSync(display_, False); }
  Display* display_;
};

// Criticals (and, when asked, warnings) from GTK, GDK or GLib end this
// process while it lives.
class FatalCriticals {
 public:
  // The old mask is returned by the same call that sets the new one. Keeping G_LOG_FATAL_MASK in
  // the new mask leaves fatal what is fatal anyway.
  explicit FatalCriticals(bool warnings_too = false)
      : before_(g_log_set_always_fatal(static_cast<GLogLevelFlags>(
            G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL | (warnings_too ? G_LOG_LEVEL_WARNING : 0)))) {}
  ~FatalCriticals() { g_log_set_always_fatal(before_); }

 private:
  GLogLevelFlags before_;
};

// Starts hidden, so a test has to show it before it waits for visibility. With
// close_when_page_dies the window ends when its web process does, where a page_window loads its
// page again.
WindowOptions popup_window(const std::string& label) {
  WindowOptions o = page_window(label);
  o.route = "index.html#/hud";
  o.decorations = false;
  o.always_on_top = true;
  o.skip_taskbar = true;
  o.resizable = false;
  o.focused = false;
  o.visible = false;
  o.popup = true;
  o.close_when_page_dies = true;
  return o;
}

TEST_F(GtkHostTest, AWindowAnotherClientDestroysEndsLikeAClose) {
  OtherClient other;
  ASSERT_TRUE(other.ok());
  // Not even GDK's "unexpectedly destroyed": the window is torn down before
  // its X resources are found missing.
  FatalCriticals strict(/*warnings_too=*/true);
  // Both kinds of window take the same path, since a popup is built with different flags and must
  // not survive on account of them.
  for (const WindowOptions& o : {page_window("destroyed-main"), popup_window("destroyed-popup")}) {
    SCOPED_TRACE(o.label);
    std::vector<WindowEvent> events;
    ASSERT_TRUE(open_page(o, [&events](WindowEvent e) { events.push_back(e); }));
    host->show_without_focus(o.label);
    // The wait also makes sure that xid_of finds a real X window; an id of 0 would destroy
    // nothing.
    ASSERT_TRUE(pump_until([&] { return host->window_visible(o.label); }));
    other.destroy(xid_of(o.label));
    ASSERT_TRUE(pump_until([&] { return !host->window_exists(o.label); }, 5s)) << "the window is gone for us too";
    EXPECT_EQ(events.back(), WindowEvent::Destroyed);
    // The host learns of the loss from the server and tears the window down itself, so two paths
    // could each report the end. Exactly one event must come out, and it must be the last.
    EXPECT_EQ(std::count(events.begin(), events.end(), WindowEvent::Destroyed), 1);
    pump_for(300ms);  // what GTK still had queued for the vanished window
  }
  // The program goes on: the same label opens again and its page answers.
  ASSERT_TRUE(open_page(page_window("destroyed-main")));
  EXPECT_EQ(js("destroyed-main", "return 6 * 7;"), 42);
  host->close_window("destroyed-main");
}

TEST_F(GtkHostTest, AWindowUnmappedOrMinimisedByAnotherClientIsNotVisibleUntilShownAgain) {
  OtherClient other;
  ASSERT_TRUE(other.ok());
  const std::string label = "unmapped-popup";
  ASSERT_TRUE(open_page(popup_window(label)));
  host->show_without_focus(label);
  ASSERT_TRUE(pump_until([&] { return host->window_visible(label); }));
  // Read once and used for every step: hiding and showing must keep the same X window. If the
  // window were made anew, the later requests and the final xwininfo would go to an id that no
  // longer exists.
  unsigned long xid = xid_of(label);

  struct Step {
    const char* what;
    std::function<void()> act;
    bool visible;
  } steps[] = {
      {"unmapped by another client", [&] { other.unmap(xid); }, false},
      {"shown again by us", [&] { host->show_without_focus(label); }, true},
      {"minimised by a window manager", [&] { other.set_hidden(xid, true); }, false},
      {"restored by the window manager", [&] { other.set_hidden(xid, false); }, true},
      {"unmapped again", [&] { other.unmap(xid); }, false},
      {"shown again by us", [&] { host->show_without_focus(label); }, true},
  };
  // The steps build on each other, each starting from the state the one before it left, so their
  // order matters. Both ways of vanishing are followed by a return, and unmapping is tried a
  // second time after the minimised state.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_TRUE(pump_until([&] { return host->window_visible(label) == step.visible; }, 5s));
    // A late event of the previous state could flip the answer again, hence the second look after
    // a pause.
    pump_for(100ms);
    EXPECT_EQ(host->window_visible(label), step.visible) << "and it stays so";
  }
  // The server's own view of the window, in case the host's bookkeeping alone said that it is
  // visible.
  std::string info = run_command("xwininfo -id " + std::to_string(xid));
  EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
  host->close_window(label);
}

// The web processes this process has started, oldest first.
std::vector<pid_t> web_processes() {
  // Pairs of start time and process id, so that a plain sort puts the oldest first. Ids alone
  // would not do, because the system can hand out low numbers again.
  std::vector<std::pair<unsigned long long, pid_t>> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    // Only the entries of /proc with purely numeric names are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = test::read_file(entry.path() / "stat");
    // The process name stands in parentheses and may itself contain spaces or a closing
    // parenthesis, so the last one is where the name ends.
    std::size_t close = stat.rfind(')');
    // Linux keeps 15 characters of a process name, which is why the last "s" is missing. An empty
    // or cut-off stat has no closing parenthesis and is passed over.
    if (close == std::string::npos || stat.find("(WebKitWebProces") == std::string::npos) continue;
    // Skips the parenthesis and the space after it. The first word is then field 3 of stat, so
    // fields[1] is the parent (field 4) and fields[19] the start time (field 22).
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    // After the name: state, parent, ... the start time is field 22 of stat.
    if (fields.size() < 20 || std::stol(fields[1]) != ::getpid()) continue;
    found.emplace_back(std::stoull(fields[19]), static_cast<pid_t>(std::stol(name)));
  }
  std::sort(found.begin(), found.end());
  std::vector<pid_t> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

// The web process that came with a window: the one that was not there before.
std::optional<pid_t> new_web_process(const std::vector<pid_t>& before) {
  // Gives nothing when the window joined a process that was already running, so the tests check
  // the result before they send a signal to it.
  for (pid_t p : web_processes()) {
    if (std::find(before.begin(), before.end(), p) == before.end()) return p;
  }
  return std::nullopt;
}

TEST_F(GtkHostTest, APageWhoseProcessDiesIsLoadedAgainOrItsPopupWindowCloses) {
  FatalCriticals strict;
  // An ordinary window loads its page again.
  auto before = web_processes();
  ASSERT_TRUE(open_page(page_window("crashed-main")));
  auto process = new_web_process(before);
  ASSERT_TRUE(process) << "no web process of its own";
  // A mark that only this document has. After the reload it must be undefined, which tells a fresh
  // page from one that somehow survived.
  EXPECT_EQ(js("crashed-main", "window.__before_crash = true; return 1;"), 1);
  // Counted before the kill, so that the wait below cannot be satisfied by the first load.
  std::size_t readies = w_readies("crashed-main");
  ASSERT_EQ(::kill(*process, SIGKILL), 0);
  ASSERT_TRUE(pump_until([&] { return w_readies("crashed-main") > readies; }, 15s)) << "the page never came back";
  ASSERT_TRUE(pump_until([&] { return !webkit_web_view_is_loading(host->web_view("crashed-main")); }));
  EXPECT_EQ(js("crashed-main", "return [typeof window.__before_crash, 6 * 7];"), json::array({"undefined", 42}))
      << "a fresh page that answers";
  EXPECT_TRUE(host->window_exists("crashed-main"));
  host->close_window("crashed-main");

  // A popup window ends as if it were closed.
  std::vector<WindowEvent> events;
  // Taken again, since the processes counted at the start of the test need not be the ones running
  // now.
  before = web_processes();
  ASSERT_TRUE(open_page(popup_window("crashed-popup"), [&events](WindowEvent e) { events.push_back(e); }));
  host->show_without_focus("crashed-popup");
  process = new_web_process(before);
  ASSERT_TRUE(process) << "no web process of its own";
  ASSERT_EQ(::kill(*process, SIGKILL), 0);
  ASSERT_TRUE(pump_until([&] { return !host->window_exists("crashed-popup"); }, 15s));
  // The handler records every kind of event, so this also checks that the popup neither gained nor
  // lost the focus on the way.
  EXPECT_EQ(events, std::vector<WindowEvent>{WindowEvent::Destroyed});
}

// The dashboard and a popup share one web process; when it dies, each window
// recovers by its own rule, and a popup built afterwards joins the
// dashboard's new process.
TEST_F(GtkHostTest, WindowsShareOneWebProcessAndEachRecoversWhenItDies) {
  FatalCriticals strict;
  std::vector<WindowEvent> main_events;
  std::vector<WindowEvent> popup_events;
  auto before = web_processes();
  ASSERT_TRUE(open_page(page_window("shared-main"), [&main_events](WindowEvent e) { main_events.push_back(e); }));
  auto process = new_web_process(before);
  ASSERT_TRUE(process) << "the first window started no web process";
  const auto with_main = web_processes();
  ASSERT_TRUE(open_page(popup_window("shared-popup"), [&popup_events](WindowEvent e) { popup_events.push_back(e); }));
  host->show_without_focus("shared-popup");
  // The lists hold process ids, so equality means the very same processes and not merely the same
  // number of them.
  EXPECT_EQ(web_processes(), with_main) << "the popup started a web process of its own";
  // Each page still has its own bridge: its commands carry its own window.
  EXPECT_EQ(js("shared-main", "window.__mark = 'main'; return 1;"), 1);
  // One process but two documents: the mark set in the dashboard must not show up in the popup's
  // globals.
  EXPECT_EQ(js("shared-popup", "return [typeof window.__mark, 6 * 7];"), json::array({"undefined", 42}));

  std::size_t readies = w_readies("shared-main");
  ASSERT_EQ(::kill(*process, SIGKILL), 0);
  // One kill hits both pages, and the two windows part ways here: the popup closes with a single
  // event, while the dashboard stays, loads again and must report no destroyed event at all.
  ASSERT_TRUE(pump_until([&] { return !host->window_exists("shared-popup"); }, 15s)) << "the popup stayed open";
  EXPECT_EQ(popup_events, std::vector<WindowEvent>{WindowEvent::Destroyed});
  ASSERT_TRUE(pump_until([&] { return w_readies("shared-main") > readies; }, 15s)) << "the dashboard never came back";
  ASSERT_TRUE(pump_until([&] { return !webkit_web_view_is_loading(host->web_view("shared-main")); }));
  EXPECT_EQ(js("shared-main", "return [typeof window.__mark, 6 * 7];"), json::array({"undefined", 42}));
  EXPECT_TRUE(host->window_exists("shared-main"));
  EXPECT_EQ(std::count(main_events.begin(), main_events.end(), WindowEvent::Destroyed), 0);

  // The new baseline. The old process is gone, so the list from before the crash would no longer
  // match.
  const auto after_reload = web_processes();
  ASSERT_TRUE(open_page(popup_window("shared-popup")));
  EXPECT_EQ(web_processes(), after_reload) << "the new popup did not join the reloaded dashboard's process";
  EXPECT_EQ(js("shared-popup", "return 6 * 7;"), 42);
  host->close_window("shared-popup");
  host->close_window("shared-main");
}

TEST_F(GtkHostTest, EveryWindowCarriesTheProgramsIcon) {
  if (run_command("command -v xprop").empty()) GTEST_SKIP() << "no xprop (x11-utils) to read the window back";
  for (const WindowOptions& o : {page_window("icon-main"), popup_window("icon-popup")}) {
    SCOPED_TRACE(o.label);
    // The page is not waited for, since the icon belongs to the window and not to its content.
    ASSERT_TRUE(host->build_window(o, {}));
    host->show_without_focus(o.label);
    ASSERT_TRUE(pump_until([&] { return host->window_visible(o.label); }));
    std::string icon = run_command("xprop -id " + std::to_string(xid_of(o.label)) + " _NET_WM_ICON");
    // Only the start of the output is printed on failure, as the icon's pixels would fill pages.
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);
    host->close_window(o.label);
  }
}

// A popup's "Close" after a refused completion calls window.close(): the
// window must go as when the user closes it, destroyed event included, and
// only the window whose page asked.
TEST_F(GtkHostTest, APageThatClosesItsWindowEndsItAsTheUserWould) {
  for (bool popup : {true, false}) {
    SCOPED_TRACE(popup ? "popup window" : "ordinary window");
    std::vector<std::string> destroyed;
    // The label is copied into the handler, while the list is shared by both windows, so the list
    // also shows in which order they ended.
    auto record = [&destroyed](const std::string& label) {
      return [&destroyed, label](WindowEvent e) {
        if (e == WindowEvent::Destroyed) destroyed.push_back(label);
      };
    };
    WindowOptions closing = page_window("closing");
    closing.popup = popup;
    WindowOptions staying = page_window("staying");
    staying.popup = popup;
    ASSERT_TRUE(open_page(closing, record("closing")));
    ASSERT_TRUE(open_page(staying, record("staying")));
    ASSERT_TRUE(pump_until([&] { return host->window_visible("closing") && host->window_visible("staying"); }));

    // The result is not checked: the window can be gone before the script's answer is delivered.
    js("closing", "window.close(); return true;");
    EXPECT_TRUE(pump_until([&] { return !host->window_exists("closing"); }, 5s)) << "the window stayed open";
    pump_for(200ms);
    EXPECT_EQ(destroyed, std::vector<std::string>{"closing"});
    EXPECT_TRUE(host->window_visible("staying")) << "another window went with it";

    // A window closed by its page is built anew as any closed one is.
    ASSERT_TRUE(open_page(closing, record("closing")));
    host->close_window("closing");
    host->close_window("staying");
    // "closing" appears twice, once for the page's own close and once for the close_window call on
    // the rebuilt window. Both ways of ending give the same single event.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"closing", "closing", "staying"}));
  }
}

TEST_F(GtkHostTest, WindowStateIsReadableWhileTheMainThreadIsBusy) {
  WindowOptions o = page_window("busy");
  ASSERT_TRUE(host->build_window(o, {}));
  ASSERT_TRUE(pump_until([&] { return host->window_visible("busy"); }));
  // This thread (the main thread) does not pump while the other one asks.
  auto answer = std::async(std::launch::async, [this] {
    // Two labels, one open and one unknown, so that an answer which is simply always true or
    // always false would be noticed.
    return std::array<bool, 4>{host->window_exists("busy"), host->window_visible("busy"),
                               host->window_exists("nothing"), host->window_visible("nothing")};
  });
  // wait_for blocks the main thread without turning the loop. If either question were posted to
  // the main thread, no answer could arrive within the two seconds.
  ASSERT_EQ(answer.wait_for(2s), std::future_status::ready) << "the answer never needs the main thread";
  EXPECT_EQ(answer.get(), (std::array<bool, 4>{true, true, false, false}));
  host->close_window("busy");
}

TEST_F(GtkHostTest, FocusEventsGoToTheirWindowAndPopupsNeverTakeTheFocus) {
  std::vector<std::string> events;
  auto record = [&events](const std::string& who) {
    return [&events, who](WindowEvent e) {
      if (e == WindowEvent::FocusGained) events.push_back(who + " gained");
      if (e == WindowEvent::FocusLost) events.push_back(who + " lost");
    };
  };
  WindowOptions a = page_window("focus-a");
  WindowOptions b = page_window("focus-b");
  // Built hidden, so that no window takes the focus before the test shows it and the first event
  // has a known cause.
  a.visible = b.visible = false;
  WindowOptions popup = page_window("focus-popup");
  popup.visible = false;
  popup.focused = false;
  popup.popup = true;
  popup.always_on_top = true;
  ASSERT_TRUE(host->build_window(a, record("a")));
  ASSERT_TRUE(host->build_window(b, record("b")));
  ASSERT_TRUE(host->build_window(popup, record("popup")));

  host->show_and_focus("focus-a");
  ASSERT_TRUE(pump_until([&] { return !events.empty(); })) << "the focused window hears it";
  EXPECT_EQ(events, std::vector<std::string>{"a gained"});

  events.clear();
  host->show_and_focus("focus-b");
  ASSERT_TRUE(pump_until([&] { return events.size() >= 2; }));
  // The order is part of the check: the old window hears of its loss before the new one hears of
  // its gain.
  EXPECT_EQ(events, (std::vector<std::string>{"a lost", "b gained"}));

  events.clear();
  host->show_without_focus("focus-popup");
  ASSERT_TRUE(pump_until([&] { return host->window_visible("focus-popup"); }));
  // No event is expected, so there is nothing to wait for; the pause gives a wrong one the time to
  // arrive.
  pump_for(300ms);
  EXPECT_TRUE(events.empty()) << "showing a popup moves no focus";
  for (const char* label : {"focus-a", "focus-b", "focus-popup"}) host->close_window(label);
}

TEST_F(GtkHostTest, MonitorsAndCursorInPhysicalPixels) {
  std::vector<Monitor> all = host->monitors();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].x, 0);
  EXPECT_EQ(all[0].y, 0);
  EXPECT_EQ(all[0].width, static_cast<std::uint32_t>(kScreenWidth));
  EXPECT_EQ(all[0].height, static_cast<std::uint32_t>(kScreenHeight));
  EXPECT_EQ(all[0].work_width, static_cast<std::uint32_t>(kScreenWidth));
  auto primary = host->primary_monitor();
  ASSERT_TRUE(primary.has_value());
  EXPECT_EQ(primary->width, all[0].width);

  // Skips the rest only. The monitor checks above have already been made and do not need the tool.
  if (run_command("command -v xdotool").empty()) GTEST_SKIP() << "no xdotool to move the pointer";
  run_command("xdotool mousemove 123 456");
  std::optional<std::pair<double, double>> cursor;
  // Asked from another thread: the host takes the reading on the main thread.
  auto reading = std::async(std::launch::async, [this] { return host->cursor_position(); });
  // The main thread has to keep pumping, because the reading is taken there while the other thread
  // waits for it. A plain get() at this point would leave both waiting for each other.
  ASSERT_TRUE(pump_until([&] { return reading.wait_for(0s) == std::future_status::ready; }));
  cursor = reading.get();
  ASSERT_TRUE(cursor.has_value());
  EXPECT_EQ(*cursor, std::make_pair(123.0, 456.0));
}

// ---- the main thread ----

TEST_F(GtkHostTest, PostQueuesAndPostAndWaitRunsOnTheMainThread) {
  EXPECT_TRUE(host->on_main_thread());
  bool ran = false;
  ASSERT_TRUE(host->post([&] { ran = true; }));
  // The loop has not turned since the post, so the flag could be set only if the job had run
  // inside the call.
  EXPECT_FALSE(ran) << "post never runs the job inline";
  ASSERT_TRUE(pump_until([&] { return ran; }));

  bool inline_ran = false;
  // Waiting for the queue here would never end, as the thread that empties it is the one that
  // waits. The job therefore has to run directly.
  EXPECT_TRUE(host->post_and_wait([&] { inline_ran = true; }));
  EXPECT_TRUE(inline_ran) << "on the main thread it runs at once";

  std::thread::id ran_on;
  bool saw_main = false;
  // Written by the worker while the main thread polls, hence atomic. ran_on and saw_main are plain
  // because the job that sets them runs on the main thread, which also reads them.
  std::atomic<bool> returned{false};
  std::atomic<bool> result{false};
  std::thread worker([&] {
    result = host->post_and_wait([&] {
      ran_on = std::this_thread::get_id();
      saw_main = host->on_main_thread();
    });
    returned = true;
  });
  ASSERT_TRUE(pump_until([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(ran_on, World::get().main_thread);
  EXPECT_TRUE(saw_main);

  // Jobs from one thread run in the order they were posted.
  std::vector<int> order;
  std::thread([&] {
    // All fifty are queued before the loop turns again, since the main thread waits in join().
    // Posting must therefore not wait for the main thread either.
    for (int i = 0; i < 50; ++i) host->post([&order, i] { order.push_back(i); });
  }).join();
  ASSERT_TRUE(pump_until([&] { return order.size() == 50; }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

// ---- custom schemes ----

TEST_F(GtkHostTest, MediaSchemeAnswers404UntilRegisteredThenStreamsTheRange) {
  ASSERT_TRUE(ensure_page("main"));
  const std::string fetch_status = R"(const r = await fetch(window.__MORVANITH__.convertFileSrc('user/clip.bin', 'mvmedia'));
      return r.status;)";
  EXPECT_EQ(js("main", fetch_status), 404);

  test::TempDir dir;
  const std::size_t size = 8u << 20;
  std::string content(size, '\0');
  // The i / 4096 term makes neighbouring blocks differ: byte 0 is 0 and byte 4096 is 1. With i * 7
  // alone, which repeats every 256 bytes, a block sent twice or skipped would leave the data
  // looking right.
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 4096) & 255);
  test::write_file(dir / "clip.bin", content);

  std::vector<SchemeRequest> seen;
  host->register_scheme("mvmedia", [&](SchemeRequest request, SchemeResponder respond) {
    seen.push_back(request);
    SchemeResponse r;
    // The page's origin is not the media scheme's, so the engine may first ask with OPTIONS
    // whether the Range header is allowed. Such requests land in seen too, which is why the test
    // picks out the GET afterwards.
    if (request.method == "OPTIONS") {
      r.status = 204;
      r.headers = {{"access-control-allow-origin", "*"}, {"access-control-allow-headers", "Range, Content-Type"}};
      respond(std::move(r));
      return;
    }
    // A range from 1 MiB + 3 to 5 MiB, answered from another thread.
    const std::uint64_t start = (1u << 20) + 3;
    // 4194304 - 3 = 4194301 bytes from offset 1048579, so the last byte is 5242879, one short of 5
    // MiB. The page asks for less, up to 4194303; what arrives must follow the file_offset and
    // file_length set here.
    const std::uint64_t length = (4u << 20) - 3;
    r.status = 206;
    r.headers = {{"content-type", "application/octet-stream"},
                 {"accept-ranges", "bytes"},
                 {"content-range", "bytes " + std::to_string(start) + "-" + std::to_string(start + length - 1) + "/" +
                                       std::to_string(size)},
                 {"content-length", std::to_string(length)},
                 {"access-control-allow-origin", "*"},
                 {"access-control-expose-headers", "content-range"}};
    r.file = dir / "clip.bin";
    r.file_offset = start;
    r.file_length = length;
    // The answer and the responder are copied into the thread because the handler returns first.
    // The lambda is mutable so that its copy can be moved into respond.
    std::thread([respond, r]() mutable { respond(std::move(r)); }).detach();
  });

  // The sum depends on the order of the bytes, not just on their values. It stays below 1000000007
  // * 31 + 255, about 3.1e10, so the page's floating-point numbers hold each step exactly and can
  // be compared with the integer sum below.
  json out = js("main", R"(const url = window.__MORVANITH__.convertFileSrc('user/clip.bin', 'mvmedia');
      const r = await fetch(url, {headers: {Range: 'bytes=1048579-4194303'}});
      const bytes = new Uint8Array(await r.arrayBuffer());
      let sum = 0;
      for (let i = 0; i < bytes.length; i++) sum = (sum * 31 + bytes[i]) % 1000000007;
      return {url, status: r.status, range: r.headers.get('content-range'), length: bytes.length, sum};)");
  std::uint64_t sum = 0;
  // The upper bound is 5242880, the offset 1048579 plus the length 4194301, so the loop covers
  // exactly the range that the handler named.
  for (std::size_t i = (1u << 20) + 3; i < (4u << 20) + (1u << 20); ++i) {
    sum = (sum * 31 + static_cast<std::uint8_t>(content[i])) % 1000000007;
  }
  EXPECT_EQ(out["url"], "mvmedia://localhost/user%2Fclip.bin");
  EXPECT_EQ(out["status"], 206) << out.dump();
  EXPECT_EQ(out["range"], "bytes 1048579-5242879/8388608");
  EXPECT_EQ(out["length"], (4u << 20) - 3);
  EXPECT_EQ(out["sum"], sum);

  const SchemeRequest* get = nullptr;
  for (const auto& r : seen) {
    // Keeps the last GET. The pointer into seen stays valid because no further request is made
    // after this.
    if (r.method == "GET") get = &r;
  }
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get->path, "/user/clip.bin") << "the path arrives decoded";
  EXPECT_EQ(get->uri, "mvmedia://localhost/user%2Fclip.bin");
  ASSERT_TRUE(get->headers.count("range"));
  EXPECT_EQ(get->headers.at("range"), "bytes=1048579-4194303");
}

// The file a handler names is opened again when the answer is sent, and what
// is opened then is judged again: a link put in its place is not followed, a
// FIFO does not block the main thread, a file that no longer holds the range
// is not sent short. Each of those is a 500.
TEST_F(GtkHostTest, MediaSchemeRefusesWhatIsNoLongerAPlainFile) {
  ASSERT_TRUE(ensure_page("main"));
  test::TempDir dir;
  test::write_file(dir / "plain.bin", "plain bytes");
  test::write_file(dir / "secret.txt", "not for the page");
  // The target holds 16 bytes, more than the 11 that the handler names, so the length check alone
  // would let it pass: a refusal has to come from its being a link.
  std::filesystem::create_symlink(dir / "secret.txt", dir / "link.bin");
  ASSERT_EQ(::mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  // Should a FIFO ever be opened blocking, this writer frees the main thread
  // again so the test fails instead of hanging.
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    // The time limit lets the thread end by itself even if done is never set because the page's
    // script hangs.
    const auto until = Clock::now() + 5s;
    while (!done && Clock::now() < until) std::this_thread::sleep_for(50ms);
    if (done) return;
    // Opened without blocking, so that this thread cannot get stuck as well: when nobody has the
    // FIFO open for reading, the call fails at once and there is nothing to free.
    int fd = ::open((dir / "fifo.bin").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });

  host->register_scheme("mvmedia", [&](SchemeRequest request, SchemeResponder respond) {
    // The part after the last slash, so "/user/plain.bin" gives "plain.bin". That name picks the
    // file to serve.
    const std::string name = request.path.substr(request.path.rfind('/') + 1);
    SchemeResponse r;
    r.status = 200;
    r.headers = {{"content-type", "application/octet-stream"}, {"access-control-allow-origin", "*"}};
    r.file = dir / name;
    // "plain bytes" is 11 bytes long, so plain.bin is named correctly, while short.bin claims 1000
    // bytes of that same file. There is no file called short.bin on the disk; the next line points
    // it to plain.bin.
    r.file_length = name == "short.bin" ? 1000 : 11;
    if (name == "short.bin") r.file = dir / "plain.bin";
    respond(std::move(r));
  });
  json out = js("main", R"(const out = {};
      for (const name of ['plain.bin', 'link.bin', 'fifo.bin', 'short.bin']) {
        try {
          const r = await fetch(window.__MORVANITH__.convertFileSrc('user/' + name, 'mvmedia'));
          out[name] = {status: r.status, body: await r.text()};
        } catch (e) {
          out[name] = {error: String(e)};
        }
      }
      return out;)");
  // Set before the join, or the rescue thread would sit out its five seconds in a passing test.
  done = true;
  rescue.join();
  EXPECT_EQ(out["plain.bin"], json::parse(R"({"status": 200, "body": "plain bytes"})")) << out.dump();
  for (const char* name : {"link.bin", "fifo.bin", "short.bin"}) {
    EXPECT_EQ(out[name], json::parse(R"({"status": 500, "body": ""})")) << name << ": " << out.dump();
  }
}

// A loopback HTTP server like the program's media server: "pong" for every
// path under /s3cret/, readable from our page's origin.
void answer_pong(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
  bool ours = g_str_has_prefix(path, "/s3cret/");
  soup_server_message_set_status(message, ours ? 200 : 404, nullptr);
  // Sent with the 404 too, so that the page can read either answer instead of seeing a failed
  // cross-origin fetch.
  soup_message_headers_append(soup_server_message_get_response_headers(message), "Access-Control-Allow-Origin", "*");
  if (ours) soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, "pong", 4);
}

TEST_F(GtkHostTest, MediaBaseRedirectsConvertFileSrcAndJoinsThePolicy) {
  // A base address on a host other than the loopback one is refused, since it would join the
  // page's policy.
  EXPECT_FALSE(host->set_media_base_url("http://example.com:8080/s/"));

  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, "/", answer_pong, nullptr, nullptr);
  // Port 0 lets the system choose a free port, which is read back below. A fixed port could clash
  // with another test running at the same time.
  ASSERT_TRUE(soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
  GSList* uris = soup_server_get_uris(server);
  ASSERT_NE(uris, nullptr);
  int port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  std::string base = "http://127.0.0.1:" + std::to_string(port) + "/s3cret/";
  // The same host on a neighbouring port, to show that the policy names the port as well. 65535
  // has no next port, so 65534 is used there. Nothing has to listen on it, because the image must
  // be blocked before any request.
  std::string other = "http://127.0.0.1:" + std::to_string(port == 65535 ? 65534 : port + 1) + "/x.png";

  // Set before the window is built, so that the page is served with the policy that includes this
  // server.
  ASSERT_TRUE(host->set_media_base_url(base));
  WindowOptions o = page_window("media");
  ASSERT_TRUE(open_page(o));
  // An image resolves on load and on error alike, because "pong" is no picture and fails even
  // where it is allowed. The 50 ms afterwards leave time for the violation event, which is what
  // tells a blocked image from a merely broken one.
  json out = js("media", R"(const bridge = window.__MORVANITH__;
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => {
        if (e.blockedURI.startsWith('http')) violations.push(e.blockedURI);  // not the page's own inline script
      });
      const tryImage = (src) => new Promise((resolve) => {
        const img = new Image();
        img.onload = img.onerror = () => setTimeout(resolve, 50);
        img.src = src;
      });
      await tryImage(bridge.convertFileSrc('x.png', 'mvmedia'));
      await tryImage()" + json(other).dump() + R"();
      await tryImage('https://example.com/x.png');
      let fetched;
      try {
        fetched = await (await fetch(bridge.convertFileSrc('ok.txt', 'mvmedia'))).text();
      } catch (e) { fetched = String(e); }
      return {media: bridge.convertFileSrc('user/a b.png', 'mvmedia'),
              other: bridge.convertFileSrc('x/y', 'other'),
              fetched, violations};)");
  // The path is encoded as a single piece: the slash becomes %2F and the space %20. Only the media
  // scheme is redirected to the server, as the "other" scheme on the next line keeps its usual
  // form.
  EXPECT_EQ(out["media"], base + "user%2Fa%20b.png");
  EXPECT_EQ(out["other"], "other://localhost/x%2Fy");
  EXPECT_EQ(out["fetched"], "pong") << "the page reaches the loopback server directly, past the proxy";
  EXPECT_EQ(out["violations"], json::array({other, "https://example.com/x.png"}))
      << "only the media server's origin is allowed";
  ASSERT_TRUE(host->set_media_base_url(""));
  host->close_window("media");
  g_object_unref(server);
}

// ---- file drops from another program ----

// The drag source: mv_drag_source, a window of another program at (0, 0),
// 200 x 200, that offers the address as a text/uri-list.
class DragSource {
 public:
  // The check matters because pid_ is -1 before a start and after a failed fork, and kill(-1, ...)
  // would signal every process this user may signal. The wait afterwards leaves no zombie behind.
  ~DragSource() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Starts the source and waits until its window is on screen. `uris` holds
  // one address per line.
  bool start(const std::string& uris) {
    std::vector<std::string> args = {MV_DRAG_SOURCE};
    std::istringstream lines(uris);
    for (std::string uri; std::getline(lines, uri);) args.push_back(uri);
    // Pointers into the strings of args, which must not change from here on. The list is complete
    // before the fork, so the child needs no memory allocation between fork and exec, which could
    // hang in a program with several threads.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string line;
    // Reads one byte at a time until the line break. The loop also ends after 15 seconds without
    // output or when the source closes its end, for instance because it could not be started; the
    // line is then not "ready" and start() reports false.
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 15000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(fds[0]);
    return line == "ready";
  }

 private:
  pid_t pid_ = -1;
};

// Presses the button on the source window, moves through `path` and lets go.
void drag_along(const std::vector<std::pair<int, int>>& path) {
  // A first small move past GTK's drag threshold starts the drag; give the
  // source a moment to begin it before the pointer travels.
  run_command("xdotool mousemove 100 100 sleep 0.2 mousedown 1 sleep 0.1 mousemove 130 130 sleep 0.3");
  // One command and a short pause per point, so that the windows under the pointer see separate
  // moves and not one jump.
  for (const auto& [x, y] : path) {
    run_command("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05");
  }
  run_command("xdotool sleep 0.3 mouseup 1");
}

TEST_F(GtkHostTest, FilesDroppedFromAnotherProgramReachOnDragDropAsPaths) {
  if (run_command("command -v xdotool").empty()) GTEST_SKIP() << "no xdotool to drive the pointer";
  // Away from the source window, which covers 0 to 199 in both directions, so the drag has to
  // cross empty screen before it enters the view.
  ASSERT_TRUE(open_shown_at("drop", 600, 100));
  ASSERT_EQ(js("drop", R"(window.__drops = [];
      window.__unDrop = window.__MORVANITH__.onDragDrop((e) => __drops.push(e));
      return typeof __unDrop;)"),
            "function");

  // The second name is not UTF-8 (the byte FF) and holds a "%": bytes the
  // page's text channel must carry intact to the import.
  DragSource source;
  // The escapes are written as a file manager would send them: %20 for the space, %FF for the
  // single byte and %25 for the percent sign.
  ASSERT_TRUE(source.start("file:///tmp/two%20words.png\nfile:///tmp/raw%FF%25name.png"));

  // Summarises the events: runs of "over" collapse into one.
  const std::string summary = R"(const out = [];
      for (const e of __drops) {
        if (e.type === 'over' && out.length && out[out.length - 1].type === 'over') continue;
        out.push(e);
      }
      __drops = [];
      return out;)";

  // Into the view and let go there: a drop with the path.
  auto dragging = std::async(std::launch::async, [] {
    // The first two points lie outside our window and the last three inside it, whose view begins
    // at 600, 100. The button is let go at the last point.
    drag_along({{120, 110}, {300, 200}, {700, 250}, {820, 270}, {840, 280}});
  });
  // The pointer is driven from another thread because each command blocks. The main thread has to
  // pump meanwhile, or the host would not see the drag at all.
  ASSERT_TRUE(pump_until([&] { return dragging.wait_for(0s) == std::future_status::ready; }, 30s));
  pump_for(300ms);
  json dropped = js("drop", summary);
  ASSERT_GE(dropped.size(), 2u) << dropped.dump();
  EXPECT_EQ(dropped.front()["type"], "enter") << dropped.dump();
  // Starts after the "enter" and stops before the final entry, so exactly the events between them
  // are checked.
  for (std::size_t i = 1; i + 1 < dropped.size(); ++i) {
    EXPECT_EQ(dropped[i]["type"], "over") << "no leave before the drop: " << dropped.dump();
  }
  // The pointer was let go at 840, 280 and the view starts at 600, 100, which gives 240, 180. The
  // first path arrives decoded; the second is not valid UTF-8 as bytes, so it keeps its escapes,
  // with %25 for its percent sign.
  EXPECT_EQ(dropped.back(), json::parse(R"({"type": "drop", "position": {"x": 240, "y": 180},
                                             "paths": ["/tmp/two words.png", "/tmp/raw%FF%25name.png"]})"))
      << "positions are in the view's own pixels: " << dropped.dump();

  // Into the view and back out: the drag leaves.
  dragging = std::async(std::launch::async, [] {
    // The last two points are outside the view again, and the button is let go over the source
    // window itself.
    drag_along({{120, 110}, {300, 200}, {700, 250}, {820, 270}, {300, 200}, {100, 100}});
  });
  ASSERT_TRUE(pump_until([&] { return dragging.wait_for(0s) == std::future_status::ready; }, 30s));
  pump_for(300ms);
  json left = js("drop", summary);
  ASSERT_FALSE(left.empty()) << left.dump();
  EXPECT_EQ(left.front()["type"], "enter") << left.dump();
  EXPECT_EQ(left.back(), json::parse(R"({"type": "leave"})")) << left.dump();

  // An unlistened handler hears nothing more.
  js("drop", "__unDrop(); return true;");
  dragging = std::async(std::launch::async, [] { drag_along({{300, 200}, {700, 250}, {840, 280}}); });
  ASSERT_TRUE(pump_until([&] { return dragging.wait_for(0s) == std::future_status::ready; }, 30s));
  pump_for(300ms);
  // The summary script emptied the list after the previous drag, so anything in it now would come
  // from the handler that was taken off.
  EXPECT_EQ(js("drop", "return __drops;"), json::array());

  host->close_window("drop");
}

// A right click on a picture opens no menu of the engine's own: it would
// offer to copy or save the picture's address, which for stored media carries
// the media server's secret.
TEST_F(GtkHostTest, ARightClickOpensNoMenu) {
  if (run_command("command -v xdotool").empty()) GTEST_SKIP() << "no xdotool to drive the pointer";
  ASSERT_TRUE(open_shown_at("menu", 600, 100));
  // A picture over the whole page, and a count of the clicks that reach it.
  ASSERT_EQ(js("menu", R"(window.__menus = 0;
      document.addEventListener('contextmenu', () => { __menus++; });
      const img = document.createElement('img');
      img.src = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
      img.style = 'position:fixed;left:0;top:0;width:100vw;height:100vh';
      document.body.appendChild(img);
      return true;)"),
            true);
  // GTK puts an open menu into a top-level window of its own, so a visible top-level window whose
  // child is a menu means that one is showing. The list is freed, but not the windows in it, which
  // belong to GTK.
  auto menu_shown = [] {
    bool shown = false;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
      shown = shown || (gtk_widget_get_visible(GTK_WIDGET(l->data)) && child && GTK_IS_MENU(child));
    }
    g_list_free(all);
    return shown;
  };
  auto clicking = std::async(std::launch::async, [] { run_command("xdotool mousemove 800 250 sleep 0.2 click 3"); });
  ASSERT_TRUE(pump_until([&] { return clicking.wait_for(0s) == std::future_status::ready; }, 30s));
  // Without this the test would also pass when the click missed the window. The point 800, 250
  // lies inside the window, which spans 600 to 1080 and 100 to 460.
  ASSERT_TRUE(pump_until([&] { return js("menu", "return __menus;") == 1; })) << "the click did not reach the page";
  pump_for(500ms);
  EXPECT_FALSE(menu_shown());
  // Closes a menu if one did open, so that it does not hold the pointer and keyboard for the tests
  // that follow.
  run_command("xdotool key Escape");
  pump_for(100ms);
  host->close_window("menu");
}

// ---- restart ----

// The restart probe: this executable again, run with --restart-probe DIR
// ARGS...; each start appends its pid and arguments to DIR/starts. The first
// start asks for a restart, the second ends with code 5.
int run_restart_probe(int argc, char** argv) {
  // argv[2] is the folder; main has checked that it is there before calling this.
  std::filesystem::path log = std::filesystem::path(argv[2]) / "starts";
  std::string before = test::read_file(log);
  std::string line = std::to_string(::getpid());
  for (int i = 1; i < argc; ++i) line += std::string("|") + argv[i];
  // Written before the host is created, so even a start that fails later leaves its line. The file
  // is read and written whole, which works because the two starts do not overlap.
  test::write_file(log, before + line + "\n");
  auto host = GtkHost::create({});
  // A code other than 5, so the test can tell a host that did not start from the planned end.
  if (!host) return 2;
  GtkHost* h = host->get();
  bool first = before.empty();
  // Posted before run(), so the request is handled once the loop turns. An empty log marks the
  // first start, and that is what keeps the probe from restarting for ever.
  h->post([h, first] { first ? h->request_restart() : h->request_exit(5); });
  return h->run();
}

TEST_F(GtkHostTest, RestartStartsTheProgramAgainInPlaceWithItsArguments) {
  test::TempDir dir;
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {self, "--restart-probe", dir.path().string(), "two words", "--minimized"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    // 13 is the length of "ASAN_OPTIONS=" with its equals sign. The variable is left out here and
    // added again below, so that the new environment holds it only once.
    if (std::string_view(*e).substr(0, 13) != "ASAN_OPTIONS=") env_text.emplace_back(*e);
  }
  // Switches off the leak check at exit in builds with AddressSanitizer, since a leak report would
  // replace the exit code that the test reads.
  env_text.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  // Asks without blocking, so that the loop of this process goes on turning while the probe runs
  // twice.
  ASSERT_TRUE(pump_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60s));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5) << "the second start ended with its own code";
  // The child's id, as fork returned it. An exec keeps the process id, so both lines in the log
  // must be equal down to that number; a restart through a new process would write another one.
  std::string expected = std::to_string(pid) + "|--restart-probe|" + dir.path().string() + "|two words|--minimized\n";
  EXPECT_EQ(test::read_file(dir / "starts"), expected + expected)
      << "the same process, started again with the same arguments";
}

// ---- the program's life (ends the loop: keep it last) ----

TEST_F(GtkHostTest, ZzExitRefusedKeepsTheLoopRunningUntilOneGoesThrough) {
  World& w = World::get();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    // Earlier tests that closed the last open window have left their own requests here, and the
    // list is compared whole at the end.
    w.exit_requests.clear();
    w.allow_exit = false;
  }
  WindowOptions o = page_window("last");
  o.visible = false;
  std::vector<std::string> steps;
  // Nothing in this block runs until host->run() below turns the loop. The jobs refer to locals of
  // this function, which stay alive because run() does not return before the exit has gone
  // through.
  host->post([&] {
    // Built before the others are closed. If the leftovers went first, closing the last of them
    // would add an exit request that the test does not expect.
    ASSERT_TRUE(host->build_window(o, {}));
    for (const char* label : {"main", "foreign", "reminder-hud", "reused", "busy", "media", "drop"}) close_if_open(label);
    host->request_exit(3);  // refused
    steps.push_back("after refused exit");
    // Each further step is posted from within the one before, so its mere running proves that the
    // loop survived the refusal.
    host->post([&] {
      steps.push_back("loop still running");
      host->close_window("last");  // the last window: an exit request without a code, refused
      host->post([&] {
        steps.push_back("still running with no window");
        {
          std::lock_guard<std::mutex> lock(w.mutex);
          w.allow_exit = true;
        }
        // From another thread, as the tray or a command would.
        std::thread([&] { host->request_exit(7); }).detach();
      });
    });
  });
  // Should the sequence break, end the loop anyway rather than hang.
  g_timeout_add_seconds(
      30,
      [](gpointer data) -> gboolean {
        // Code 99 cannot be mistaken for the expected 7, so a broken sequence ends with a failed
        // comparison.
        auto* world = static_cast<World*>(data);
        {
          std::lock_guard<std::mutex> lock(world->mutex);
          world->allow_exit = true;
        }
        world->host->request_exit(99);
        return G_SOURCE_REMOVE;
      },
      &w);
  int code = host->run();
  EXPECT_EQ(code, 7);
  EXPECT_EQ(steps, (std::vector<std::string>{"after refused exit", "loop still running", "still running with no window"}));
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    // Three requests in order: the refused 3, the one without a code that closing the last window
    // caused, and the 7 that was let through.
    EXPECT_EQ(w.exit_requests, (std::vector<std::optional<int>>{3, std::nullopt, 7}));
  }
  EXPECT_FALSE(host->post([] {})) << "nothing is queued once the loop has ended";
  // Asked from another thread, where the call would normally wait for the loop. The answer must be
  // false, and it must come without anyone running the job.
  auto late = std::async(std::launch::async, [this] { return host->post_and_wait([] {}); });
  ASSERT_EQ(late.wait_for(2s), std::future_status::ready) << "post_and_wait does not wait for an ended loop";
  EXPECT_FALSE(late.get());
}

}  // namespace
}  // namespace mv::platform

// The probe is taken care of before the test framework sees the arguments, so the restarted
// program is a plain host without a World or any tests. The tests' own path ends with the host and
// its display being shut down before the World that holds them is deleted.
int main(int argc, char** argv) {
  ::setenv("LANG", "C.UTF-8", 1);
  if (argc >= 3 && std::string(argv[1]) == "--restart-probe") return mv::platform::run_restart_probe(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  if (mv::platform::g_world) {
    mv::platform::g_world->gtk.end();
    delete mv::platform::g_world;
  }
  return result;
}
