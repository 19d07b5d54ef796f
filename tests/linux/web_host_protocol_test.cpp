// The socket between the program and its window process: frames, the host's
// values in JSON, and the channel that carries them.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/web_host_channel.h"
#include "platform/linux/web_host_protocol.h"

namespace mv::platform::webhost {
namespace {

// Builds the eight bytes in front of a frame: the JSON size, then the blob size, each as four
// bytes with the most significant first. header(2, 0) gives 00 00 00 02 00 00 00 00. The sizes are
// whatever the caller claims, so a test can announce more than it sends.
std::string header(std::uint32_t json_size, std::uint32_t blob_size) {
  std::string out;
  for (std::uint32_t v : {json_size, blob_size}) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
  }
  return out;
}

// Frames the text as it stands, with its true sizes and no check of the JSON, so a malformed
// message reaches the reader with a correct header.
std::string raw_frame(const std::string& text, const std::string& blob = {}) {
  return header(static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(blob.size())) + text + blob;
}

TEST(WebHostFrames, ComeOutWholeHoweverTheBytesArrive) {
  // The length is given because the first byte is zero: without it the string would end there and
  // be empty.
  std::string blob("\0\xff binary\n", 10);
  std::string bytes = *encode_frame({{"t", "invoke"}, {"call", 7}}, blob) + *encode_frame({{"t", "done"}, {"id", 1}});
  // One byte at a time splits the header itself, nine bytes reach one byte past the eight of the
  // header, and the last size hands over both frames in a single feed.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{9}, bytes.size()}) {
    FrameReader reader;
    std::vector<Frame> frames;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      reader.feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
      // One feed may complete several frames or none, so the reader is drained until it succeeds
      // with nothing in it, which means that more bytes are needed.
      for (;;) {
        auto next = reader.next();
        ASSERT_TRUE(next) << next.error();
        if (!*next) break;
        frames.push_back(std::move(**next));
      }
    }
    ASSERT_EQ(frames.size(), 2u) << "chunk " << chunk;
    EXPECT_EQ(frames[0].message["t"], "invoke");
    EXPECT_EQ(frames[0].message["call"], 7);
    EXPECT_EQ(frames[0].blob, blob);
    EXPECT_EQ(frames[1].message["t"], "done");
    EXPECT_TRUE(frames[1].blob.empty());
    EXPECT_EQ(reader.buffered(), 0u);
  }
}

TEST(WebHostFrames, TruncatedIsIncompleteNotAnError) {
  std::string whole = raw_frame(R"({"t":"done","id":1})", "abc");
  // The cuts fall before the first byte, inside the header, right after it, and one byte short of
  // the blob's end.
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, kFrameHeaderSize, whole.size() - 1}) {
    FrameReader reader;
    reader.feed(whole.data(), cut);
    auto next = reader.next();
    ASSERT_TRUE(next) << "cut at " << cut << ": " << next.error();
    EXPECT_FALSE(*next) << "cut at " << cut;
  }
}

TEST(WebHostFrames, MalformedFramesAreErrors) {
  // The two cases over a limit send few or none of the bytes they announce. The reader must refuse
  // them without waiting for the rest, as waiting would look like an incomplete frame and not an
  // error.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty message", header(0, 0)},
      {"message over its limit", header(kMaxJsonSize + 1, 0)},
      {"attachment over its limit", header(2, kMaxBlobSize + 1) + "{}"},
      {"invalid JSON", raw_frame("{\"t\":")},
      {"not an object", raw_frame(R"(["t","done"])")},
      {"no type", raw_frame(R"({"id":1})")},
      {"type not a string", raw_frame(R"({"t":5})")},
      {"trailing bytes inside the message", raw_frame(R"({"t":"done"} x)")},
  };
  for (const Case& c : cases) {
    FrameReader reader;
    reader.feed(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(reader.next()) << c.what;
  }
}

TEST(WebHostValues, WindowOptionsKeepEveryField) {
  WindowOptions o;
  o.label = "reminder-hud";
  o.route = "index.html#/hud";
  o.title = "Morvanith Reminder";
  o.width = 360.5;
  o.height = 212;
  o.min_width = 300;
  o.resizable = false;
  o.decorations = false;
  o.transparent = true;
  o.always_on_top = true;
  o.all_workspaces = true;
  o.skip_taskbar = true;
  o.focused = false;
  o.visible = false;
  o.center = true;
  o.shadow = false;
  o.file_drop = false;
  o.popup = true;
  o.close_when_page_dies = true;
  o.placement = PopupPlacement::BottomRight;
  o.placement_margin = 18;
  o.background = Rgba{1, 2, 3, 4};
  // Goes through text and back, so a value that survives only in the in-memory JSON would be
  // noticed.
  auto back = window_options_from_json(json::parse(to_json(o).dump()));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(to_json(*back), to_json(o));
  // min_height was never set and must come back as absent, not as zero.
  EXPECT_FALSE(back->min_height);
  // Read back field by field where a field both sides left out would still
  // compare equal above.
  EXPECT_EQ(back->placement, PopupPlacement::BottomRight);
  EXPECT_EQ(back->placement_margin, 18);
  EXPECT_TRUE(back->close_when_page_dies && back->popup && !back->visible);
}

TEST(WebHostValues, WindowOptionsOfTheWrongKindAreRefused) {
  WindowOptions main_window;
  main_window.label = "main";
  const json good = to_json(main_window);
  // Range and shape count as well as type: a label may not be empty, a background needs four
  // numbers, and 256 is more than a colour byte holds.
  struct Case {
    const char* field;
    json value;
  } cases[] = {
      {"label", ""},          {"label", 3},        {"width", "wide"}, {"visible", "yes"},
      {"background", {1, 2, 3}}, {"background", {1, 2, 3, 256}}, {"min_width", true}, {"title", json::array()},
      {"placement", 7}, {"placement", "corner"}, {"placement_margin", "wide"},
  };
  for (const Case& c : cases) {
    // Starts from a fresh copy for each case, so only one field at a time differs from what
    // to_json wrote.
    json bad = good;
    bad[c.field] = c.value;
    EXPECT_FALSE(window_options_from_json(bad)) << c.field << " = " << c.value.dump();
  }
  EXPECT_FALSE(window_options_from_json(json::array()));
}

TEST(WebHostValues, SchemeResponsesAndInvocationsCrossWithTheirBytes) {
  SchemeResponse r;
  r.status = 206;
  r.headers = {{"content-range", "bytes 0-9/100"}, {"access-control-allow-origin", "*"}};
  r.file = "/data/media/user/ab.webm";
  r.file_offset = 5;
  r.file_length = 10;
  // The body is no part of the JSON. It is handed over separately, as a frame's blob would be, and
  // has to turn up in the result although r never had one.
  auto back = scheme_response_from_json(to_json(r), "body");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->status, 206);
  EXPECT_EQ(back->headers, r.headers);
  EXPECT_EQ(back->file, r.file);
  EXPECT_EQ(back->file_offset, 5u);
  EXPECT_EQ(back->file_length, 10u);
  EXPECT_EQ(back->body, "body");

  // In order: a status below 100, no headers at all, a header entry without a value, and a file
  // without its offset and length.
  for (json bad : {json{{"status", 99}, {"headers", json::array()}}, json{{"status", 200}},
                   json{{"status", 200}, {"headers", {{"a"}}}},
                   json{{"status", 200}, {"headers", json::array()}, {"file", "/x"}}}) {
    EXPECT_FALSE(scheme_response_from_json(bad, "")) << bad.dump();
  }

  // The body holds a zero byte and 0xfe, which is not valid UTF-8 and so could not be written as a
  // JSON string; it has to travel beside the message.
  Invocation raw{"main", "import_user_media_raw", "{}", std::string("\0\x01\xfe", 3), {{"x-file-name", "a.png"}}};
  auto invocation = invocation_from_json(to_json(raw), *raw.raw_body);
  ASSERT_TRUE(invocation) << invocation.error();
  EXPECT_EQ(invocation->raw_body, raw.raw_body);
  EXPECT_EQ(invocation->headers, raw.headers);
  EXPECT_EQ(invocation->command, "import_user_media_raw");

  // The JSON itself tells whether a raw body belongs to the call. Without one, empty bytes come
  // back as no body, and bytes that arrive anyway are an error.
  Invocation plain{"main", "get_settings", R"({"a":1})", std::nullopt, {}};
  auto no_body = invocation_from_json(to_json(plain), "");
  ASSERT_TRUE(no_body);
  EXPECT_FALSE(no_body->raw_body);
  EXPECT_FALSE(invocation_from_json(to_json(plain), "stray bytes"));
}

// Reads from the channel until `count` frames came or the peer went.
std::vector<Frame> receive(Channel& channel, std::size_t count) {
  std::vector<Frame> frames;
  // Bounds the wait, so a channel that stalls fails the caller's count check instead of hanging
  // the test. The short poll below lets the loop look at the clock again.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (frames.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd p{channel.fd(), POLLIN, 0};
    ::poll(&p, 1, 100);
    // A false return ends the wait, but the frames appended up to then are still returned.
    if (!channel.read_available(frames)) break;
  }
  return frames;
}

TEST(WebHostChannel, BothSidesSendingLargeFramesAtOnceNeverWaitOnEachOther) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  Channel a(fds[0]);
  Channel b(fds[1]);
  const std::string big(8u << 20, 'x');
  // Neither side reads until both have queued far more than the socket holds.
  for (int i = 0; i < 3; ++i) {
    // These sends run on one thread with nobody reading. A send that waited for room in the socket
    // would never return, so the channel has to keep what does not fit, 24 MiB in each direction.
    ASSERT_TRUE(a.send({{"t", "invoke"}, {"n", i}}, big));
    ASSERT_TRUE(b.send({{"t", "command_reply"}, {"n", i}}, big));
  }
  std::vector<Frame> at_b;
  // Both ends are served at the same time, so what one side still has queued can flow while the
  // other reads.
  std::thread reader([&] { at_b = receive(b, 3); });
  std::vector<Frame> at_a = receive(a, 3);
  // at_b belongs to the reader thread until this join; it may not be looked at earlier.
  reader.join();
  ASSERT_EQ(at_a.size(), 3u);
  ASSERT_EQ(at_b.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(at_a[i].message["n"], i);
    EXPECT_EQ(at_b[i].message["n"], i);
    EXPECT_EQ(at_a[i].blob.size(), big.size());
  }
}

TEST(WebHostChannel, APeerThatGoesOrSendsGarbageEndsTheChannel) {
  // The half frame is cut at 12 bytes, the whole header and four bytes of the message. The garbage
  // starts with a header of two zero sizes, which is refused as an empty message.
  struct Case {
    const char* what;
    std::string bytes;  // what the peer writes before it closes
    std::size_t frames;
  } cases[] = {
      {"a whole frame, then gone", raw_frame(R"({"t":"done","id":1})"), 1},
      {"half a frame, then gone", raw_frame(R"({"t":"done","id":1})").substr(0, 12), 0},
      {"garbage", header(0, 0) + "junk", 0},
  };
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    Channel channel(fds[0]);
    // The bytes are few enough for the socket to take them whole before anyone reads. They stay
    // readable after the peer closes, so a complete frame must still be delivered.
    ASSERT_EQ(::write(fds[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    ::close(fds[1]);
    // Asks for more frames than any case sends, so receive stops at the channel's end and not at
    // the count.
    std::vector<Frame> frames = receive(channel, 99);
    EXPECT_EQ(frames.size(), c.frames) << c.what;
    EXPECT_TRUE(channel.closed()) << c.what;
    EXPECT_FALSE(channel.send({{"t", "emit"}})) << c.what;
  }
}

}  // namespace
}  // namespace mv::platform::webhost
