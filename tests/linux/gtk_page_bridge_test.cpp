// The Linux host's parts that need no display: which addresses a view may
// show, the page's content security policy and media base, the scripts that
// carry events and drops to the page, uri-list parsing, the main-thread job
// queue and the streamed file range behind scheme answers.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/main_queue.h"
#include "platform/linux/page_bridge.h"
#include "platform/linux/range_input_stream.h"
#include "support/test_util.h"

namespace mv::platform {
namespace {

using nlohmann::json;

TEST(GtkPageBridge, OnlyOurOriginAndWhatInheritsItMayBeShown) {
  struct Case {
    const char* uri;
    bool allowed;
  };
  const Case cases[] = {
      {"morvanith://app/index.html#/dashboard", true},
      {"morvanith://app/index.html?x=1", true},
      {"morvanith://app", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"blob:morvanith://app/0b5e7c1a-1111-2222-3333-444455556666", true},
      {"morvanith://app.evil/index.html", false},
      {"morvanith://app:8080/index.html", false},
      {"morvanith://other/index.html", false},
      {"morvanith://appindex.html", false},
      {"blob:http://example.com/0b5e7c1a", false},
      {"blob:morvanith://app.evil/0b5e7c1a", false},
      {"http://example.com/", false},
      {"https://127.0.0.1/", false},
      {"data:text/html,<p>x</p>", false},
      {"file:///etc/passwd", false},
      {"mvmedia://localhost/user%2Fa.png", false},
      {"javascript:alert(1)", false},
      {"about:config", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge::navigation_allowed(c.uri), c.allowed) << c.uri;
}

// Leading slashes, none, one or two, all end up as the single slash after the host, so the route
// stays a path.
TEST(GtkPageBridge, PageUrlPutsTheRouteUnderOurOrigin) {
  EXPECT_EQ(bridge::page_url("index.html#/hud"), "morvanith://app/index.html#/hud");
  EXPECT_EQ(bridge::page_url("/index.html#/overlay"), "morvanith://app/index.html#/overlay");
  EXPECT_EQ(bridge::page_url("//evil.example/index.html"), "morvanith://app/evil.example/index.html")
      << "a route can never name another host";
}

// The base needs plain http, one of three loopback hosts, a written port from 1 to 65535 and a
// closing slash. The answer is the origin alone, without the path. That is why "a;b" may pass: its
// semicolon, which would end a directive in the policy, is not part of what is returned.
TEST(GtkPageBridge, MediaBaseMustBePlainHttpOnLoopback) {
  struct Case {
    const char* base;
    const char* origin;  // nullptr: refused
  };
  const Case cases[] = {
      {"http://127.0.0.1:41234/9f8e7d6c/", "http://127.0.0.1:41234"},
      {"http://localhost:8080/s/", "http://localhost:8080"},
      {"http://[::1]:9000/abc/def/", "http://[::1]:9000"},
      {"http://127.0.0.1:41234/", "http://127.0.0.1:41234"},
      {"http://127.0.0.1:41234/secret", nullptr},
      {"http://127.0.0.1/secret/", nullptr},
      {"http://127.0.0.1:0/s/", nullptr},
      {"http://127.0.0.1:65536/s/", nullptr},
      {"http://127.0.0.1:12ab/s/", nullptr},
      {"https://127.0.0.1:443/s/", nullptr},
      {"http://example.com:80/s/", nullptr},
      {"http://127.0.0.2:80/s/", nullptr},
      {"http://127.0.0.1.evil.com:80/s/", nullptr},
      {"http://user@127.0.0.1:80/s/", nullptr},
      {"http://127.0.0.1:80/a b/", nullptr},
      {"http://127.0.0.1:80/a'b/", nullptr},
      {"http://127.0.0.1:80/a\"b/", nullptr},
      {"http://127.0.0.1:80/a;b/", "http://127.0.0.1:80"},
      {"mvmedia://localhost/", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto origin = bridge::loopback_origin(c.base);
    if (c.origin) {
      ASSERT_TRUE(origin.ok()) << c.base << ": " << origin.error();
      EXPECT_EQ(*origin, c.origin) << c.base;
    } else {
      EXPECT_FALSE(origin.ok()) << c.base;
    }
  }
}

TEST(GtkPageBridge, PolicyAllowsOurSchemesInlineStylesAndOnlyTheMediaOrigin) {
  EXPECT_EQ(bridge::content_security_policy(std::nullopt),
            "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' mvmedia: data: blob:; media-src 'self' mvmedia: data: blob:; "
            "connect-src 'self' mvmedia:; font-src 'self'; base-uri 'none'; form-action 'none'; "
            "frame-ancestors 'none'");
  // With a media origin, the image, media and connect lists each gain it as their last entry. The
  // semicolon in the searched text pins that down, since it must follow the origin directly.
  std::string with = bridge::content_security_policy(std::string("http://127.0.0.1:41234"));
  EXPECT_NE(with.find("img-src 'self' mvmedia: data: blob: http://127.0.0.1:41234;"), std::string::npos) << with;
  EXPECT_NE(with.find("media-src 'self' mvmedia: data: blob: http://127.0.0.1:41234;"), std::string::npos) << with;
  EXPECT_NE(with.find("connect-src 'self' mvmedia: http://127.0.0.1:41234;"), std::string::npos) << with;
  EXPECT_EQ(with.find("script-src 'self' http"), std::string::npos) << "never a script origin";
}

// The payload is parsed and written out again, not pasted in: the spaces of the input are gone
// from the expected script. Text that is not exactly one JSON value is refused, otherwise "null;
// alert(1)" would run as code in the page.
TEST(GtkPageBridge, EventScriptsCarryCheckedNamesAndEscapedJson) {
  auto ok = bridge::event_script("scheduler-tick", R"({"a": "\u2028</script>", "b": [1, 2]})");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(*ok,
            R"(window.__MORVANITH__&&window.__MORVANITH__.__emit({"event":"scheduler-tick","payload":)"
            R"({"a":"\u2028</script>","b":[1,2]}});)");

  auto unicode = bridge::event_script("navigate-to-workout", "\"颈椎\"");
  ASSERT_TRUE(unicode.ok());
  // The two characters are U+9888 and U+690E, so the script carries them as two ASCII escapes.
  EXPECT_NE(unicode->find(R"("payload":"\u9888\u690e")"), std::string::npos)
      << "non-ASCII travels escaped: " << *unicode;

  struct Bad {
    const char* event;
    const char* payload;
  };
  // The first three fail on the event name, the other four on the payload: an unquoted key,
  // nothing at all, a value with code after it, and two values in a row.
  const Bad bad[] = {{"bad name", "null"}, {"semi;colon", "null"}, {"quote\"", "null"}, {"ok", "{unquoted: 1}"},
                     {"ok", ""},           {"ok", "null; alert(1)"}, {"ok", "1 2"}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(bridge::event_script(b.event, b.payload).ok()) << b.event << " / " << b.payload;
  }
}

// Position goes with enter, over and drop, paths only with drop. Bytes that are not valid UTF-8
// become %XX, so a "%" already in a name has to become "%25", or reading back could not tell the
// two apart. Valid text such as "ü" stays as it is.
TEST(GtkPageBridge, DragScriptsDescribeTheDropForThePage) {
  auto payload = [](const std::string& script) {
    std::string prefix = "window.__MORVANITH__&&window.__MORVANITH__.__emit(";
    EXPECT_EQ(script.substr(0, prefix.size()), prefix);
    // Cuts the call's opening and the two closing characters ");" so that just the JSON argument
    // is left. Comparing parsed values makes key order and spacing irrelevant.
    return json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 2));
  };
  EXPECT_EQ(payload(bridge::drag_drop_script(bridge::DragKind::Enter, 10, 20, {})),
            json::parse(R"({"dragDrop": {"type": "enter", "position": {"x": 10.0, "y": 20.0}}})"));
  // A path is passed in on purpose: the expected message has none, so paths given while hovering
  // are left out.
  EXPECT_EQ(payload(bridge::drag_drop_script(bridge::DragKind::Over, 11.5, 21, {"/ignored"})),
            json::parse(R"({"dragDrop": {"type": "over", "position": {"x": 11.5, "y": 21.0}}})"));
  EXPECT_EQ(payload(bridge::drag_drop_script(bridge::DragKind::Drop, 1, 2, {"/tmp/a b.png", "/tmp/ü\".mov"})),
            json::parse(R"({"dragDrop": {"type": "drop", "position": {"x": 1.0, "y": 2.0},
                                         "paths": ["/tmp/a b.png", "/tmp/ü\".mov"]}})"));
  // Names the file system allows but text does not: carried as escapes the
  // import reads back, never replaced.
  EXPECT_EQ(payload(bridge::drag_drop_script(bridge::DragKind::Drop, 1, 2,
                                             {"/tmp/latin1-\xE9t\xE9.png", "/tmp/50%.png", "/tmp/cut-\xE4\xBD.gif"})),
            json::parse(R"({"dragDrop": {"type": "drop", "position": {"x": 1.0, "y": 2.0},
                                         "paths": ["/tmp/latin1-%E9t%E9.png", "/tmp/50%25.png",
                                                   "/tmp/cut-%E4%BD.gif"]}})"));
  // The coordinates are given here too, but a leave message carries its type and nothing else.
  EXPECT_EQ(payload(bridge::drag_drop_script(bridge::DragKind::Leave, 5, 5, {})),
            json::parse(R"({"dragDrop": {"type": "leave"}})"));
}

TEST(GtkPageBridge, BridgeScriptEmbedsTheMediaBaseAsALiteral) {
  // This base holds both kinds of quotes, which loopback_origin() refuses. The script builder must
  // still not depend on that check: the double quotes come out escaped, so the text stays inside
  // its string literal and alert(1) never becomes code.
  std::string script = bridge::bridge_script("http://127.0.0.1:1/x'\"+alert(1)+\"/");
  EXPECT_NE(script.find(R"(const mediaBase = "http://127.0.0.1:1/x'\"+alert(1)+\"/";)"), std::string::npos);
  EXPECT_NE(script.find("location.protocol !== 'morvanith:' || location.host !== 'app'"), std::string::npos)
      << "the script checks where it runs";
  EXPECT_NE(script.find("handlers.morvanithInvoke"), std::string::npos);
  // The shared bridge is compiled in whole, and no placeholder is left.
  const std::span<const std::uint8_t> shared = bridge::page_bridge_js();
  // The bytes are a span with its own length, so the length is passed along and no closing zero is
  // assumed.
  const std::string shared_text(reinterpret_cast<const char*>(shared.data()), shared.size());
  EXPECT_NE(shared_text.find("Object.defineProperty(window, '__MORVANITH__'"), std::string::npos);
  EXPECT_NE(script.find(shared_text), std::string::npos);
  for (const char* placeholder : {"@BRIDGE@", "@CHANNEL@", "@MEDIA_BASE@"}) {
    EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
  }
}

// Lines may end in CRLF, in LF or with the end of the text, and "#" starts a comment. The scheme
// is matched without regard to case, and the host must be empty or localhost. A bad line is
// skipped by itself: after the malformed escape and the encoded zero byte, "/tmp/e.png" still
// comes through.
TEST(GtkPageBridge, UriListGivesLocalPathsOnly) {
  struct Case {
    const char* list;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"file:///tmp/a.png\r\n", {"/tmp/a.png"}},
      {"file:///tmp/a.png\r\nfile:///home/u/My%20Video.mov\r\n", {"/tmp/a.png", "/home/u/My Video.mov"}},
      {"# a comment\r\nfile:///tmp/x%E4%BD%A0.gif", {"/tmp/x你.gif"}},
      {"FILE://localhost/tmp/b.png\n", {"/tmp/b.png"}},
      {"file://otherhost/tmp/c.png\r\n", {}},
      {"http://example.com/a.png\r\nfile:///tmp/d.png\r\n", {"/tmp/d.png"}},
      {"file:///tmp/bad%zz.png\r\nfile:///tmp/nul%00.png\r\nfile:///tmp/e.png", {"/tmp/e.png"}},
      {"file:", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge::paths_from_uri_list(c.list), c.paths) << c.list;
}

TEST(GtkPageBridge, ClipboardAnswersCarryWhatThePageImports) {
  // Copied files travel as dropped ones do, bytes that are not text escaped.
  EXPECT_EQ(json::parse(bridge::clipboard_paths_json({"/tmp/a b.png", "/tmp/latin1-\xE9.png"})),
            json::parse(R"({"paths": ["/tmp/a b.png", "/tmp/latin1-%E9.png"]})"));
  // The name is made up from the type, and its extension is "jpg" although the type says "jpeg".
  EXPECT_EQ(json::parse(bridge::clipboard_image_json("image/jpeg", "/9j/")),
            json::parse(R"({"image": {"mime": "image/jpeg", "name": "clipboard.jpg", "base64": "/9j/"}})"));

  // A picture is read in a format the store takes as it is, else converted.
  struct Case {
    std::vector<std::string> offered;
    std::optional<std::string> target;
  };
  // The first offer is not simply taken: bitmap comes before PNG in the first list and WebP before
  // GIF in the second, and both are passed over. No value means that no offered type can be used
  // directly, which holds for a list of other picture types as well as for plain text.
  const Case cases[] = {
      {{"TARGETS", "image/bmp", "image/png", "image/jpeg"}, "image/png"},
      {{"image/webp", "image/gif"}, "image/gif"},
      {{"image/bmp", "image/x-icon"}, std::nullopt},
      {{"UTF8_STRING", "text/plain"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge::clipboard_image_target(c.offered), c.target) << c.offered.size();
}

// Hex digits count in either case, and a plus sign stays a plus sign. An encoded zero byte is
// refused because it would cut the path short in C calls. Empty input is a success with an empty
// result, not a refusal.
TEST(GtkPageBridge, PercentDecodeRefusesMalformedEscapesAndNul) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"/user%2Fa.png", "/user/a.png"}, {"/a%20b%2fc", "/a b/c"}, {"/plain+plus", "/plain+plus"},
      {"/%E4%BD%A0", "/你"},            {"/bad%2", std::nullopt}, {"/bad%", std::nullopt},
      {"/bad%g0", std::nullopt},        {"/nul%00", std::nullopt}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge::percent_decode(c.in), c.out) << c.in;
}

// ---- the main-thread queue ----

class GtkMainQueue : public ::testing::Test {
 protected:
  // A context of its own, not the default one, so jobs run only when a test turns this loop.
  void SetUp() override {
    context = g_main_context_new();
    queue = std::make_unique<MainQueue>(context);
  }
  void TearDown() override {
    // The queue was built on this context, so it goes first, while the test's reference still
    // keeps the context alive.
    queue.reset();
    g_main_context_unref(context);
  }
  void drain() {
    // FALSE means do not wait: the call returns true as long as it dispatched something, so the
    // loop ends once nothing is ready. Jobs queued by other jobs are therefore run in the same
    // drain.
    while (g_main_context_iteration(context, FALSE)) {
    }
  }
  GMainContext* context = nullptr;
  std::unique_ptr<MainQueue> queue;
};

TEST_F(GtkMainQueue, RunsJobsInOrderOnlyWhenTheLoopTurns) {
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // The number holds both thread and position: 2003 is job 3 of thread 2. The vector needs no
      // lock, because the posting threads only queue the jobs and drain() runs them on the test's
      // thread.
      for (int i = 0; i < 100; ++i) queue->post([&order, t, i] { order.push_back(t * 1000 + i); });
    });
  }
  // Joining first makes the emptiness check meaningful, as all 400 jobs are queued by then.
  for (auto& t : threads) t.join();
  EXPECT_TRUE(order.empty()) << "nothing runs before the loop turns";
  drain();
  ASSERT_EQ(order.size(), 400u);
  // How the four threads interleave is left open; only the order within each thread is checked.
  // Starting from -1 lets job 0 pass.
  for (int t = 0; t < 4; ++t) {
    int last = -1;
    for (int v : order) {
      if (v / 1000 != t) continue;
      EXPECT_GT(v % 1000, last) << "jobs of one thread keep their order";
      last = v % 1000;
    }
  }
}

TEST_F(GtkMainQueue, ClosingDropsQueuedJobsAndRefusesNewOnes) {
  auto capture = std::make_shared<int>(0);
  bool ran = false;
  ASSERT_TRUE(queue->post([capture, &ran] { ran = true; }));
  // One reference is the local variable, the other the copy inside the queued job, so a count of 1
  // after close() means the job itself was destroyed.
  EXPECT_EQ(capture.use_count(), 2);
  queue->close();
  EXPECT_EQ(capture.use_count(), 1) << "the dropped job's captures are released at once";
  EXPECT_FALSE(queue->post([&ran] { ran = true; }));
  // The loop is turned once more, so the flag stays false because the jobs are gone and not
  // because nobody ran the loop.
  drain();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(queue->closed());
}

// The inner post() happens while a job is running. A queue that kept a non-recursive lock, needed
// by post(), during its jobs would hang here.
TEST_F(GtkMainQueue, AJobMayQueueAnother) {
  std::vector<std::string> steps;
  queue->post([&] {
    steps.push_back("first");
    queue->post([&] { steps.push_back("second"); });
  });
  drain();
  EXPECT_EQ(steps, (std::vector<std::string>{"first", "second"}));
}

// ---- the streamed file range ----

std::string read_all(GInputStream* stream, GError** error) {
  std::string out;
  char buf[1000];  // odd-sized reads cross the range's edges mid-buffer
  while (true) {
    gssize n = g_input_stream_read(stream, buf, sizeof(buf), nullptr, error);
    // Zero is the end of the stream and a negative count a failure, with the error set. Both stop
    // the loop, and the bytes read so far are still returned.
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(GtkRangeInputStream, ReadsExactlyTheRange) {
  test::TempDir dir;
  std::string content;
  // The low byte of i * 13 repeats only after 256 steps, since 13 is odd, so a range that starts a
  // few bytes off gives different content.
  for (int i = 0; i < 100000; ++i) content.push_back(static_cast<char>(i * 13));
  test::write_file(dir / "f.bin", content);
  struct Case {
    std::uint64_t offset, length;
  };
  // The whole file, a middle part, the last byte, an empty range and one that ends with the file.
  // The 4321 bytes are no multiple of the 1000-byte buffer, so the last read has to stop at the
  // range's end although the file goes on.
  for (Case c : {Case{0, 100000}, Case{12345, 4321}, Case{99999, 1}, Case{0, 0}, Case{50000, 50000}}) {
    int fd = ::open((dir / "f.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The descriptor is handed over to the stream, and the test does not close it afterwards.
    GInputStream* stream = range_input_stream_new(fd, c.offset, c.length);
    GError* error = nullptr;
    std::string got = read_all(stream, &error);
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    EXPECT_EQ(got, content.substr(c.offset, c.length)) << c.offset << "+" << c.length;
    g_object_unref(stream);
  }
}

TEST(GtkRangeInputStream, FailsWhenTheFileEndsBeforeTheRange) {
  test::TempDir dir;
  test::write_file(dir / "short.bin", std::string(300, 'x'));
  int fd = ::open((dir / "short.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The file has 300 bytes and the range asks for 500 from offset 100, so 200 can be read and 300
  // are missing. Those 200 arrive first, and the error comes with a later read.
  GInputStream* stream = range_input_stream_new(fd, 100, 500);
  GError* error = nullptr;
  std::string got = read_all(stream, &error);
  EXPECT_EQ(got.size(), 200u);
  ASSERT_NE(error, nullptr) << "fewer bytes than announced is an error, not a quiet end";
  g_clear_error(&error);
  g_object_unref(stream);
}

}  // namespace
}  // namespace mv::platform
