// The updater's transfer process: what the program's side hears of a real
// transfer over loopback HTTPS, and what it does when the transfer process
// is cancelled, dies or is not started by it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/http_child.h"
#include "platform/linux/web_host_protocol.h"
#include "support/child_process.h"
#include "support/test_util.h"
#include "update_test_support.h"

// Drives ChildHttpClient against a local HTTPS server and checks what its caller hears. The
// fixture registers one route per kind of answer (sized, chunked, empty, 404, stalled), and fetch
// records the head and body callbacks in a Heard, which the tests compare with the expected
// status, body and error text. After the transfers, the tests also look for leftover transfer
// processes, so a leaked child fails them as a wrong body does. The last test bypasses the client
// and starts the helper through a shell, to speak to it directly over a socket pair.
extern char** environ;

namespace mv {
namespace {

using namespace std::chrono_literals;
using platform::ChildHttpClient;
using platform::HttpHead;

// The transfer processes this test process has started and not yet reaped.
std::vector<pid_t> transfer_children() { return test::children_named("morvanith-http"); }

// What the callbacks of one transfer delivered. Use a fresh one for each transfer: fetch appends
// and never clears.
struct Heard {
  std::vector<HttpHead> heads;
  std::string body;
  int pieces = 0;
  bool data_before_head = false;
};

class HttpChild : public ::testing::Test {
 protected:
  // The handlers read `big` when a request comes in, not when they are registered, so it may be
  // filled last, as long as no request is sent before SetUp returns.
  void SetUp() override {
    auto& s = https.server();
    s.Get("/sized", [this](const auto&, auto& res) { res.set_content(big, "application/octet-stream"); });
    s.Get("/chunked", [this](const auto&, auto& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
        // The offset counts the bytes already sent. With 300002 bytes in `big` this gives 60
        // pieces of 5000, one of 2, and then a call at offset 300002 that ends the body.
        if (offset < big.size()) {
          sink.write(big.data() + offset, std::min<std::size_t>(5000, big.size() - offset));
        } else {
          sink.done();
        }
        return true;
      });
    });
    s.Get("/empty", [](const auto&, auto& res) { res.set_content("", "text/plain"); });
    s.Get("/missing", [](const auto&, auto& res) {
      res.status = 404;
      res.set_content("gone", "text/plain");
    });
    // One piece, then nothing until the test ends.
    s.Get("/hang", [this](const auto&, auto& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("first", 5);
        while (!https.stopping()) std::this_thread::sleep_for(10ms);
        sink.done();
        return true;
      });
    });
    https.start();
    big.reserve(300000);
    // Running numbers rather than one repeated byte, so a lost, doubled or swapped piece changes
    // the body. The loop stops at the first size of 300000 or more, which is 300002.
    for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i) + ",";
  }

  // Blocks until the transfer ends. The hook runs inside the body handler, once, after the first
  // piece has been stored; an answer without a body never calls it.
  Status fetch(platform::HttpClient& client, const std::string& path, Heard& heard,
               std::function<void()> on_first_piece = {}) {
    return client.get(
        https.url(path), {},
        [&](const HttpHead& head) {
          heard.heads.push_back(head);
          return true;
        },
        [&](std::string_view piece) {
          if (heard.heads.empty()) heard.data_before_head = true;
          heard.body.append(piece);
          if (heard.pieces++ == 0 && on_first_piece) on_first_piece();
          return true;
        });
  }

  ChildHttpClient::Options options(std::string executable = MV_HELPER_CHILD) const {
    ChildHttpClient::Options o;
    o.executable = std::move(executable);
    // Lets the client accept the test server's own certificate.
    o.ca_file = https.ca_file();
    return o;
  }

  test::TempDir dir;
  // Member order matters: the certificate needs the directory, and the server needs the
  // certificate.
  test::TestCertificate cert{dir / "ca.pem"};
  test::HttpsTestServer https{cert};
  std::string big;
};

TEST_F(HttpChild, StreamsTheHeadThenTheBodyInPieces) {
  struct Case {
    const char* path;
    long status;
    // A chunked answer announces no length, so nullopt is expected there, as distinct from the 0
    // of the empty body.
    std::optional<std::uint64_t> length;
    std::string body;
  } cases[] = {
      {"/sized", 200, big.size(), big},
      {"/chunked", 200, std::nullopt, big},
      {"/empty", 200, 0, ""},
      {"/missing", 404, 4, "gone"},
  };
  ChildHttpClient client(options());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Heard heard;
    Status got = fetch(client, c.path, heard);
    // A 404 counts as a completed transfer too: the status reaches the caller through the head,
    // not as an error.
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(heard.heads.size(), 1u);
    EXPECT_EQ(heard.heads[0].status, c.status);
    EXPECT_EQ(heard.heads[0].content_length, c.length);
    EXPECT_FALSE(heard.data_before_head);
    EXPECT_EQ(heard.body, c.body);
    // Small bodies may come in a single piece, so only the large ones must prove that they were
    // streamed.
    if (c.body.size() > 100000) {
      EXPECT_GT(heard.pieces, 1);
    }
  }
  EXPECT_TRUE(transfer_children().empty());
}

TEST_F(HttpChild, FailuresArriveWithTheTransfersOwnText) {
  ChildHttpClient client(options());
  Heard heard;
  Status got = client.get("http://127.0.0.1:1/x", {}, [](const HttpHead&) { return true; },
                          [](std::string_view) { return true; });
  ASSERT_FALSE(got);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(got.error().rfind("only https is allowed: ", 0), 0u) << got.error();

  // A handler that says stop ends the transfer and its process.
  got = client.get(https.url("/hang"), {}, [](const HttpHead&) { return false; }, [](std::string_view) { return true; });
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), platform::kHttpStopped);
  EXPECT_TRUE(transfer_children().empty());
}

TEST_F(HttpChild, CancelEndsATransferInFlightAtOnceAndEveryLaterOne) {
  ChildHttpClient client(options());
  // Set from the first-piece hook. A promise may be set only once, which holds because fetch runs
  // the hook once.
  std::promise<void> first_piece;
  Heard heard;
  auto result = std::async(std::launch::async, [&] {
    return fetch(client, "/hang", heard, [&] { first_piece.set_value(); });
  });
  ASSERT_EQ(first_piece.get_future().wait_for(20s), std::future_status::ready) << "no byte arrived";
  ASSERT_EQ(transfer_children().size(), 1u);

  const auto cancelled_at = std::chrono::steady_clock::now();
  client.cancel();
  ASSERT_EQ(result.wait_for(3s), std::future_status::ready) << "cancel did not wake the transfer";
  std::printf("[ measured ] cancel to return %.3f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled_at).count());
  Status got = result.get();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), platform::kHttpCancelled);
  // Reading `heard` without a lock is fine here, since result.get() has waited for the other
  // thread to finish.
  EXPECT_EQ(heard.body, "first");
  EXPECT_TRUE(transfer_children().empty());

  // Cancelling is permanent for this client: a route that would otherwise succeed now fails before
  // any head.
  Heard later;
  got = fetch(client, "/sized", later);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), platform::kHttpCancelled);
  EXPECT_TRUE(later.heads.empty());
}

TEST_F(HttpChild, ATransferProcessThatDiesIsAnError) {
  struct Case {
    const char* name;
    std::string executable;
    bool kill_mid_transfer;
    std::string error_starts;
  } cases[] = {
      {"ends without a word", "/bin/true", false, "the transfer process ended unexpectedly"},
      {"killed mid-transfer", MV_HELPER_CHILD, true, "the transfer process ended unexpectedly"},
      {"cannot be started", (dir / "none").string(), false, "could not start an HTTP request: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildHttpClient client(options(c.executable));
    Heard heard;
    // Only the killed case gets far enough to run this hook; the other two fail before a byte
    // arrives.
    Status got = fetch(client, "/hang", heard, [&] {
      if (!c.kill_mid_transfer) return;
      for (pid_t pid : transfer_children()) ::kill(pid, SIGKILL);
    });
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().rfind(c.error_starts, 0), 0u) << got.error();
    // The head precedes the first piece, so the killed transfer has already reported one.
    EXPECT_EQ(heard.heads.size(), c.kill_mid_transfer ? 1u : 0u);
    EXPECT_TRUE(transfer_children().empty());
  }
}

// The transfer process answers only the process that started it: a socket
// whose other end is anyone else (here its grandparent, through a shell)
// gets no transfer and no byte.
TEST_F(HttpChild, AnswersOnlyTheParentThatMadeItsSocket) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both ends are close-on-exec; the copy made on descriptor 3 is not, so it alone reaches the
  // shell and then the helper.
  posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
  std::string exe = MV_HELPER_CHILD;
  // `$0` is the argument after the script, the helper's path. The trailing `exit` keeps the shell
  // from replacing itself with the helper, which would make the helper this process's direct child
  // and defeat the test; it also passes on the helper's exit status.
  char sh[] = "/bin/sh", c[] = "-c", script[] = "\"$0\" --http-child 3; exit $?";
  std::vector<char*> argv{sh, c, script, exe.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pair[1]);
  // A complete request for a route that works, so the refusal can't be put down to a bad message.
  auto request = platform::webhost::encode_frame({{"t", "get"}, {"url", https.url("/sized")}, {"connect_ms", 1000u},
                                        {"total_ms", 0u}, {"stall_ms", 0u}, {"ca_file", https.ca_file().string()}});
  ASSERT_TRUE(request);
  (void)::send(pair[0], request->data(), request->size(), MSG_NOSIGNAL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  // The shell would report 127 for a helper it could not find, so 2 shows that the helper ran and
  // refused.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  char byte;
  // The helper has exited by now, so anything it sent would already be waiting. End of stream (0)
  // and an error (-1) both mean no byte came.
  EXPECT_LE(::recv(pair[0], &byte, 1, MSG_DONTWAIT), 0);
  ::close(pair[0]);
}

}  // namespace
}  // namespace mv
