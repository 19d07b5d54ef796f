// The update check: versions, the release manifest, the friendly hints, the
// built-in configuration, real checks against a loopback HTTPS server, the
// automatic check's throttles on a fake clock, and the command and
// notification-area flows.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/base/semver.h"
#include "core/updater/minisign.h"
#include "core/updater/release_manifest.h"
#include "core/updater/update_config.h"
#include "core/updater/updater.h"
#include "platform/linux/curl_http_client.h"
#include "platform/fake/fake_host.h"
#include "support/test_util.h"
#include "update_test_support.h"

namespace mv {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::HttpTestServer;
using test::manifest_json;
using test::TempDir;
using test::TestCertificate;

// ---------------------------------------------------------------------------
// Versions

TEST(UpdateVersion, ReadsStrictSemanticVersionsOnly) {
  // Each row pairs a text with whether it should parse, so a new rule needs only a new row.
  struct Case {
    const char* text;
    bool ok;
  };
  // A lone zero is a legal number but a leading zero is not: 1.0.0-0.3.7 parses, while 01.0.0,
  // 1.00.0 and 1.0.0-01 do not. Nothing is trimmed, so a space at either end refuses the text. The
  // major number of twenty nines does not fit in 64 bits and has to be refused rather than wrapped
  // to a small value.
  const Case cases[] = {
      {"0.1.18", true},           {"10.200.3000", true},   {"1.0.0-alpha", true},     {"1.0.0-alpha.1", true},
      {"1.0.0-0.3.7", true},      {"1.0.0-x-y.z--", true}, {"1.0.0+20130313", true},  {"1.0.0-beta+exp.sha.5", true},
      {"", false},                {"1.0", false},          {"1.0.0.0", false},        {"v1.0.0", false},
      {"01.0.0", false},          {"1.00.0", false},       {"1.0.0-", false},         {"1.0.0+", false},
      {"1.0.0-01", false},        {"1.0.0-a..b", false},   {"1.0.0-a_b", false},      {" 1.0.0", false},
      {"1.0.0 ", false},          {"1.-1.0", false},       {"99999999999999999999.0.0", false},
  };
  for (const auto& c : cases) {
    // The quotes in the message make the empty text and the ones with stray spaces readable when a
    // row fails.
    EXPECT_EQ(parse_version(c.text).ok(), c.ok) << '"' << c.text << '"';
  }
  // One text with every part present shows where the parser cuts: the pre-release runs from the
  // first hyphen to the plus sign, and neither separator is kept in its field.
  auto v = parse_version("1.2.3-rc.1+b7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 2u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre, "rc.1");
  EXPECT_EQ(v->build, "b7");
  // Printing must give back the exact input, build part included, even though ordering ignores
  // that part.
  EXPECT_EQ(version_to_string(*v), "1.2.3-rc.1+b7");
}

// The list is written in ascending order, so the position of an entry is its expected rank.
// Numeric parts compare as numbers (0.1.9 below 0.1.18, beta.2 below beta.11), a number ranks
// below a word (alpha.1 below alpha.beta), a shorter pre-release below its own extension, and any
// pre-release below its release. Letters compare by character code, which puts A before a.
TEST(UpdateVersion, OrdersByPrecedence) {
  // Each is below the next.
  const char* ascending[] = {"0.1.9",          "0.1.18",        "0.2.0-alpha",  "0.2.0-alpha.1", "0.2.0-alpha.beta",
                             "0.2.0-beta",     "0.2.0-beta.2",  "0.2.0-beta.11", "0.2.0-rc.1",   "0.2.0",
                             "0.10.0",         "1.0.0-0",       "1.0.0-1",      "1.0.0-A",       "1.0.0-a",
                             "1.0.0"};
  std::vector<Version> vs;
  // The result is dereferenced without a check, so a text added to the list must be one that
  // parses.
  for (const char* t : ascending) vs.push_back(*parse_version(t));
  for (std::size_t i = 0; i < vs.size(); ++i) {
    for (std::size_t j = 0; j < vs.size(); ++j) {
      // Comparing the two indexes yields the expected ordering for every pair, which covers both
      // directions and, where i equals j, equality.
      EXPECT_EQ(compare_versions(vs[i], vs[j]), i <=> j) << ascending[i] << " vs " << ascending[j];
    }
  }
  // Build metadata carries no precedence, so two versions that differ only there compare equal.
  // Without this an update could be offered for a mere rebuild.
  EXPECT_EQ(compare_versions(*parse_version("1.0.0+a"), *parse_version("1.0.0+b")), std::strong_ordering::equal);
}

// ---------------------------------------------------------------------------
// The release manifest

TEST(UpdateManifest, PublicationDateOfRfc3339Stamps) {
  struct Case {
    const char* stamp;
    std::optional<std::string> date;
  };
  // The accepted rows allow either case for the T and the Z, a fraction with digits, and second 60
  // for a leap second. 2028 is a leap year and 2027 is not, so 29 February passes in one and fails
  // in the other. The stamp with -08:00 is already 07:30 on 2 December in UTC but still gives the
  // 1st. An offset needs its colon, a fraction needs a digit, and nothing may follow the zone.
  const Case cases[] = {
      {"2026-12-01T10:00:00Z", "2026-12-01"},
      {"2026-12-01t10:00:00z", "2026-12-01"},
      {"2026-12-01T23:30:00.123456-08:00", "2026-12-01"},  // the date as written, not moved to UTC
      {"2028-02-29T00:00:00+01:00", "2028-02-29"},
      {"2016-12-31T23:59:60Z", "2016-12-31"},
      {"2027-02-29T00:00:00Z", std::nullopt},
      {"2026-13-01T00:00:00Z", std::nullopt},
      {"2026-12-01", std::nullopt},
      {"2026-12-01T10:00:00", std::nullopt},
      {"2026-12-01 10:00:00Z", std::nullopt},
      {"2026-12-01T10:00:00.Z", std::nullopt},
      {"2026-12-01T10:00:00+0100", std::nullopt},
      {"2026-12-01T24:00:00Z", std::nullopt},
      {"2026-12-01T10:00:00Zjunk", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rfc3339_date(c.stamp), c.date) << c.stamp;
}

TEST(UpdateManifest, ReadsTheReleaseAndThisMachinesPackage) {
  // The other platform's package comes first in the text, so a parser that took the first entry
  // instead of the requested key would fail here. The unknown keys "extra" and "size" must be
  // passed over, which lets the manifest grow without breaking installed programs.
  auto m = parse_release_manifest(
      R"({"version":"0.2.0","notes":"Faster.","pub_date":"2026-12-01T10:00:00Z","extra":1,
          "platforms":{"windows-x86_64":{"url":"https://x/w.exe","signature":"sw"},
                       "linux-x86_64":{"url":"https://x/l","signature":"sl","size":3}}})",
      "linux-x86_64");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->version_text, "0.2.0");
  EXPECT_EQ(m->notes, "Faster.");
  EXPECT_EQ(m->published_on, "2026-12-01");
  ASSERT_TRUE(m->package);
  EXPECT_EQ(m->package->url, "https://x/l");
  EXPECT_EQ(m->package->signature, "sl");

  // Notes, date and package are optional to the parser. A manifest without a package for this
  // machine still parses; it is the check that later turns the lack into a hint, as the
  // other-platform case further down shows.
  auto bare = parse_release_manifest(R"({"version":"0.2.0","platforms":{}})", "linux-x86_64");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare->notes);
  EXPECT_FALSE(bare->published_on);
  EXPECT_FALSE(bare->package);
}

// An optional field may be absent but not wrong: a bad pub_date or a package entry without its
// signature refuses the whole manifest instead of being dropped. The package URL must be https,
// and a repeated key is an error rather than a silent choice between 0.2.0 and 0.3.0.
TEST(UpdateManifest, RefusesWhatIsNotAValidManifest) {
  const char* cases[] = {
      "not json",
      "[\"0.2.0\",null,null,{}]",
      R"({"platforms":{}})",
      R"({"version":"v0.2.0","platforms":{}})",
      R"({"version":2,"platforms":{}})",
      R"({"version":"0.2.0"})",
      R"({"version":"0.2.0","platforms":[]})",
      R"({"version":"0.2.0","pub_date":"yesterday","platforms":{}})",
      R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://x/l"}}})",
      R"({"version":"0.2.0","platforms":{"linux-x86_64":"https://x/l"}})",
      R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"http://x/l","signature":"s"}}})",
      R"({"version":"0.2.0","version":"0.3.0","platforms":{}})",
  };
  for (const char* text : cases) {
    auto m = parse_release_manifest(text, "linux-x86_64");
    // This has to stop the test on failure, because the next check reads the error, which exists
    // only when parsing was refused.
    ASSERT_FALSE(m) << text;
    // The hint for every one of these is "manifest unavailable".
    EXPECT_EQ(friendly_update_error(m.error(), "en"), "Update manifest unavailable.") << m.error();
  }
}

// ---------------------------------------------------------------------------
// Hints

TEST(UpdateFriendlyError, HintsByTextInOrder) {
  struct Case {
    const char* error;
    const char* language;
    const char* hint;
  };
  // Matching ignores case and looks for words inside the error, and the rows are tried in order.
  // "connect error: 404" fits both the missing-manifest row and the connection row, and the first
  // one decides. The fallback repeats the error with its original case, so a lowered copy may be
  // used for matching but not for display.
  const Case cases[] = {
      {"release manifest request failed with status: 404", "en", "Update manifest unavailable."},
      {"release manifest request failed with status: 404", "zh-CN", "暂未获取到远端更新清单。"},
      {"File NOT FOUND", "en", "Update manifest unavailable."},
      {"Could not fetch a VALID RELEASE JSON", "en", "Update manifest unavailable."},
      {"the release manifest is not valid: expected an object", "en", "Update manifest unavailable."},
      // the first row wins over the second
      {"connect error: 404", "en", "Update manifest unavailable."},
      {"Operation timed out after 300 milliseconds", "en", "Update server timed out."},
      {"connect error: Failed to connect to 127.0.0.1 port 9", "en", "Update server timed out."},
      {"dns error: Could not resolve host: releases.morvanith.app", "en", "Update server timed out."},
      {"DNS lookup failed", "zh-CN", "连接更新源超时。"},
      // a release without "valid" is not the first row
      {"release manifest request failed with status: 500", "en",
       "Update check failed: release manifest request failed with status: 500"},
      {"SSL certificate problem: Self-Signed", "en", "Update check failed: SSL certificate problem: Self-Signed"},
      {"SSL certificate problem: Self-Signed", "zh-CN", "检查更新失败：SSL certificate problem: Self-Signed"},
      // only "en" is English
      {"Weird", "en-US", "检查更新失败：Weird"},
      {"Weird", "EN", "检查更新失败：Weird"},
      {"", "en", "Update check failed: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(friendly_update_error(c.error, c.language), c.hint) << c.error << " / " << c.language;
  }
}

// Every way a transfer fails reaches the user as one of the three hints, never
// as libcurl's bare words: a stalled server ("Operation too slow") is a
// server that timed out.
TEST(UpdateFriendlyError, EveryTransferFailureMapsToAHint) {
  // This one hint stands for far more than timeouts: name lookup, refused connections, a broken
  // TLS handshake and transfers cut short all end in it.
  constexpr const char* kTimedOut = "Update server timed out.";
  struct Case {
    CURLcode code;
    const char* detail;  // libcurl's error buffer; empty: its text for the code
    const char* hint;
  };
  // The two functions under test are joined by text alone: curl_failure_text picks the wording and
  // friendly_update_error searches it. "Operation too slow" has no word of its own that the hint
  // rows are shown to match, so the code must add one. A change of wording on either side can
  // therefore send a failure to the wrong hint.
  const Case cases[] = {
      {CURLE_OPERATION_TIMEDOUT, "Operation too slow. Less than 1 bytes/sec transferred the last 20 seconds", kTimedOut},
      {CURLE_OPERATION_TIMEDOUT, "Operation timed out after 30000 milliseconds with 0 bytes received", kTimedOut},
      {CURLE_OPERATION_TIMEDOUT, "", kTimedOut},
      {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: releases.morvanith.app", kTimedOut},
      {CURLE_COULDNT_RESOLVE_PROXY, "", kTimedOut},
      {CURLE_COULDNT_CONNECT, "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
       kTimedOut},
      {CURLE_SSL_CONNECT_ERROR, "OpenSSL SSL_connect: SSL_ERROR_SYSCALL", kTimedOut},
      {CURLE_RECV_ERROR, "Recv failure: Peer reset", kTimedOut},
      {CURLE_SEND_ERROR, "", kTimedOut},
      {CURLE_GOT_NOTHING, "Empty reply from server", kTimedOut},
      {CURLE_PARTIAL_FILE, "end of response with 10 bytes missing", kTimedOut},
      {CURLE_PEER_FAILED_VERIFICATION, "SSL certificate problem: self-signed certificate",
       "Update check failed: the server's certificate is not trusted: SSL certificate problem: self-signed "
       "certificate"},
      {CURLE_UNSUPPORTED_PROTOCOL, "Protocol \"http\" not supported",
       "Update check failed: only https is allowed: Protocol \"http\" not supported"},
      {CURLE_TOO_MANY_REDIRECTS, "Maximum (10) redirects followed",
       "Update check failed: too many redirects: Maximum (10) redirects followed"},
      {CURLE_WRITE_ERROR, "Failure writing output to destination\n",
       "Update check failed: Failure writing output to destination"},
  };
  for (const Case& c : cases) {
    // An empty detail must still produce usable text, and a trailing newline in libcurl's message
    // is removed, as the write error row expects.
    const std::string text = platform::curl_failure_text(c.code, c.detail);
    EXPECT_EQ(friendly_update_error(text, "en"), c.hint) << c.code << ": " << text;
  }
  // The failure text stays the same whatever the language; only the hint chosen from it changes.
  EXPECT_EQ(friendly_update_error(platform::curl_failure_text(CURLE_OPERATION_TIMEDOUT, "Operation too slow."), "zh-CN"),
            "连接更新源超时。");
}

// ---------------------------------------------------------------------------
// The built-in configuration

TEST(UpdateConfig, BuiltInConfigurationServes) {
  // The version is pinned here, so raising it means updating this line and the 0.1.18 expectations
  // and neighbouring versions in the tests below.
  EXPECT_EQ(version_to_string(kAppVersion), "0.1.18");
  UpdaterConfig c = embedded_updater_config();
  ASSERT_EQ(c.endpoints.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means
  // "begins with".
  EXPECT_EQ(c.endpoints[0].rfind("https://", 0), 0u);
  EXPECT_TRUE(c.endpoints[0].ends_with("/morvanith/latest.json"));
  EXPECT_EQ(c.endpoints[1].rfind("https://", 0), 0u);
  EXPECT_TRUE(c.endpoints[1].ends_with("/releases/latest/download/latest.json"));
  EXPECT_EQ(c.public_key.size(), 152u);
  // Parsing the key shows that it is well formed, and the id below ties it to one particular key,
  // so swapping in another valid key does not pass unnoticed.
  auto key = parse_minisign_public_key_base64(c.public_key);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(minisign_key_id_text(key->key_id), "A40AEA5C3548492A");
  EXPECT_EQ(c.platform, "linux-x86_64");
  // Building from the program's own environment runs the same checks that refuse a bad endpoint or
  // key in the next test, here against the values that ship.
  EXPECT_TRUE(build_updater(program_updater_env(std::make_shared<platform::CurlHttpClient>())));
  // Every transfer ends on its own: a server that trickles bytes forever
  // never trips a stall limit, so each kind has an overall one too.
  for (const auto* request : {&c.manifest_request, &c.package_request}) {
    // Zero must be excluded as well, since libcurl reads a timeout of 0 as no limit.
    EXPECT_GT(request->total_timeout.count(), 0);
    EXPECT_LE(request->total_timeout, std::chrono::hours(1));
  }
}

// Each half starts from the working configuration and spoils one field, so the refusal can only
// come from that field.
TEST(UpdateConfig, RefusesAConfigurationThatCannotServe) {
  auto env = program_updater_env(std::make_shared<platform::CurlHttpClient>());
  env.config.endpoints = {"http://releases.morvanith.app/morvanith/latest.json"};
  auto u = build_updater(env);
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error(), "update endpoint is not https: http://releases.morvanith.app/morvanith/latest.json");

  // The environment is made afresh; otherwise the http endpoint from above would still be there
  // and could hide the error about the key.
  env = program_updater_env(std::make_shared<platform::CurlHttpClient>());
  env.config.public_key = "not a key";
  ASSERT_FALSE(build_updater(env));

  // The hint of a check that cannot even start is the error text as it is.
  auto info = run_update_check("en", env);
  // A configuration error does not escape the check: the caller gets an ordinary result with no
  // update and a hint.
  EXPECT_FALSE(info.update_available);
  // There is no "Update check failed: " in front, unlike the hint for an unrecognised transfer
  // error.
  EXPECT_EQ(info.error_hint, "invalid public key: not base64");
}

// ---------------------------------------------------------------------------
// Checks against a loopback HTTPS server

class UpdateCheckHttps : public ::testing::Test {
 protected:
  // All routes are registered before either server starts. The redirect handlers ask for the
  // target URL when a request arrives, not here, because by then both servers are running.
  void SetUp() override {
    auto& s = https.server();
    s.Get("/newer.json", [](const auto&, auto& res) { res.set_content(manifest_json("0.2.0"), "application/json"); });
    s.Get("/same.json", [](const auto&, auto& res) { res.set_content(manifest_json("0.1.18"), "application/json"); });
    s.Get("/older.json", [](const auto&, auto& res) { res.set_content(manifest_json("0.1.9"), "application/json"); });
    s.Get("/next-beta.json",
          [](const auto&, auto& res) { res.set_content(manifest_json("0.1.19-beta.1"), "application/json"); });
    s.Get("/this-rc.json",
          [](const auto&, auto& res) { res.set_content(manifest_json("0.1.18-rc.1"), "application/json"); });
    s.Get("/bare.json", [](const auto&, auto& res) {
      res.set_content(R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"https://h/p","signature":"s"}}})",
                      "application/json");
    });
    s.Get("/other-platform.json", [](const auto&, auto& res) {
      res.set_content(R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"https://h/p","signature":"s"}}})",
                      "application/json");
    });
    s.Get("/malformed.json", [](const auto&, auto& res) { res.set_content("{\"version\": ", "application/json"); });
    s.Get("/server-error.json", [](const auto&, auto& res) { res.status = 500; });
    // The answer takes 6000 ms against the 1500 ms limit set in env_for, so the client gives up
    // long before the body is sent.
    s.Get("/slow.json", [this](const auto&, auto& res) {
      test::slow_answer(https, 6000ms);
      res.set_content(manifest_json("0.2.0"), "application/json");
    });
    s.Get("/to-https.json", [this](const auto&, auto& res) { res.set_redirect(https.url("/newer.json")); });
    s.Get("/to-http.json", [this](const auto&, auto& res) { res.set_redirect(http.url("/newer.json")); });
    s.Get("/chunked.json", [](const auto&, auto& res) {
      // The body is shared with the provider, which httplib calls after this handler has returned;
      // a local string would be gone by then.
      auto body = std::make_shared<std::string>(manifest_json("0.2.0"));
      res.set_chunked_content_provider("application/json", [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset < body->size()) {
          // The offset counts the bytes already sent. Each call adds at most 7, so a 20-byte body
          // would leave as 7, 7 and 6. The client has to join the pieces without a length
          // announced in advance.
          sink.write(body->data() + offset, std::min<std::size_t>(7, body->size() - offset));
        } else {
          sink.done();
        }
        // Returning true keeps the transfer going; the end is signalled by done() and not by the
        // return value.
        return true;
      });
    });
    // The plain server offers a perfectly good newer manifest, so a client that followed the
    // redirect would report an update and also raise the counter.
    http.server().Get("/newer.json", [this](const auto&, auto& res) {
      ++plain_hits;
      res.set_content(manifest_json("0.2.0"), "application/json");
    });
    https.start();
    http.start();
  }

  // Turns paths into URLs on the HTTPS server and keeps their order, which is the order in which
  // the check tries them. The servers must already be running.
  UpdaterEnv env_for(std::vector<std::string> paths) {
    std::vector<std::string> endpoints;
    for (const auto& p : paths) endpoints.push_back(https.url(p));
    auto env = test::loopback_env(https.client(), endpoints, std::string(kUpdatePublicKey));
    // Long enough for a loaded machine, far below the slow answer.
    env.config.manifest_request.total_timeout = 1500ms;
    return env;
  }

  // The order of these members matters. The certificate is written into the directory and the
  // HTTPS server is built from the certificate, so they are created in this order and destroyed in
  // reverse.
  TempDir dir;
  TestCertificate cert{dir / "ca.pem"};
  HttpsTestServer https{cert};
  HttpTestServer http{"http"};
  // Atomic because the server's handler raises it on a server thread while the test reads it on
  // its own.
  std::atomic<int> plain_hits{0};
};

TEST_F(UpdateCheckHttps, ReportsWhatTheManifestSays) {
  // The time of the check is shown as local time, so the exact 00:00:00 expected below holds only
  // with a fixed zone.
  test::ScopedEnv tz("TZ", "UTC");
  struct Case {
    std::vector<std::string> endpoints;
    const char* language;
    bool available;
    std::optional<std::string> latest;
    std::optional<std::string> notes;
    std::optional<std::string> published;
    std::optional<std::string> hint;  // exact, or a prefix when it ends with "..."
  };
  const std::optional<std::string> none;
  // The running version is 0.1.18. 0.1.19-beta.1 is above it and is offered, while 0.1.18-rc.1
  // precedes the release and is not. When nothing newer exists, version, notes and date stay empty
  // rather than describing the older release. A manifest that cannot be parsed, or a missing one,
  // moves the check on to the next endpoint; a valid one ends it even if it brings no update.
  const Case cases[] = {
      {{"/newer.json"}, "en", true, "0.2.0", "Fixes.", "2026-12-01", none},
      {{"/same.json"}, "en", false, none, none, none, none},
      {{"/older.json"}, "en", false, none, none, none, none},
      {{"/next-beta.json"}, "en", true, "0.1.19-beta.1", "Fixes.", "2026-12-01", none},
      {{"/this-rc.json"}, "en", false, none, none, none, none},
      {{"/bare.json"}, "en", true, "0.2.0", none, none, none},
      {{"/chunked.json"}, "en", true, "0.2.0", "Fixes.", "2026-12-01", none},
      {{"/to-https.json"}, "en", true, "0.2.0", "Fixes.", "2026-12-01", none},
      {{"/malformed.json"}, "en", false, none, none, none, "Update manifest unavailable."},
      {{"/other-platform.json"}, "en", false, none, none, none, "Update manifest unavailable."},
      {{"/missing.json"}, "en", false, none, none, none, "Update manifest unavailable."},
      {{"/missing.json"}, "zh-CN", false, none, none, none, "暂未获取到远端更新清单。"},
      {{"/server-error.json"}, "en", false, none, none, none,
       "Update check failed: release manifest request failed with status: 500"},
      {{"/slow.json"}, "en", false, none, none, none, "Update server timed out."},
      {{"/to-http.json"}, "en", false, none, none, none, "Update check failed: only https is allowed: ..."},
      // endpoints in order: the second one answers when the first cannot
      {{"/missing.json", "/newer.json"}, "en", true, "0.2.0", "Fixes.", "2026-12-01", none},
      {{"/malformed.json", "/same.json"}, "en", false, none, none, none, none},
      // the first answer wins, even when the second would say more
      {{"/same.json", "/newer.json"}, "en", false, none, none, none, none},
      // both fail: the hint of the last one
      {{"/malformed.json", "/server-error.json"}, "en", false, none, none, none,
       "Update check failed: release manifest request failed with status: 500"},
  };
  for (const auto& c : cases) {
    // Names the endpoints of the row in any failure below, since most rows share the same
    // expectations.
    SCOPED_TRACE(c.endpoints.front() + (c.endpoints.size() > 1 ? " then " + c.endpoints.back() : ""));
    UpdateCheckInfo info = run_update_check(c.language, env_for(c.endpoints));
    EXPECT_EQ(info.current_version, "0.1.18");
    EXPECT_EQ(info.checked_at, "00:00:00");
    EXPECT_EQ(info.update_available, c.available);
    EXPECT_EQ(info.latest_version, c.latest);
    EXPECT_EQ(info.release_notes, c.notes);
    EXPECT_EQ(info.published_at, c.published);
    // The rest of such a message is libcurl's own wording and may differ between its versions, so
    // only the part before the three dots is compared.
    if (c.hint && c.hint->ends_with("...")) {
      ASSERT_TRUE(info.error_hint);
      EXPECT_EQ(info.error_hint->rfind(c.hint->substr(0, c.hint->size() - 3), 0), 0u) << *info.error_hint;
    } else {
      // For rows without a hint this also demands that none was set.
      EXPECT_EQ(info.error_hint, c.hint);
    }
  }
  // The plain-HTTP server was never asked: the redirect was refused, not followed.
  EXPECT_EQ(plain_hits.load(), 0);
}

// The server is healthy and its manifest newer, so the certificate is the only thing that can stop
// this check.
TEST_F(UpdateCheckHttps, TrustsOnlyTheSystemStoreByDefault) {
  // The program's own client does not know the test's authority.
  auto env = env_for({"/newer.json"});
  // Replaces the client that knows the test certificate with one built without it.
  env.http = std::make_shared<platform::ChildHttpClient>(platform::ChildHttpClient::Options{MV_HELPER_CHILD, {}});
  UpdateCheckInfo info = run_update_check("en", env);
  EXPECT_FALSE(info.update_available);
  ASSERT_TRUE(info.error_hint);
  EXPECT_EQ(info.error_hint->rfind("Update check failed: ", 0), 0u) << *info.error_hint;
  // Only the word is looked for, because the exact reason comes from the TLS library.
  EXPECT_NE(info.error_hint->find("certificate"), std::string::npos) << *info.error_hint;
}

TEST_F(UpdateCheckHttps, RefusesAPlainHttpEndpointEvenWhenTheClientIsAsked) {
  // build_updater refuses it first; the client refuses it too.
  std::optional<platform::HttpHead> head;
  // Calls the client directly, past the endpoint check in build_updater, to show that the client
  // enforces https by itself.
  Status got = https.client()->get(
      http.url("/newer.json"), {}, [&](const platform::HttpHead& h) { head = h; return true; },
      [](std::string_view) { return true; });
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().rfind("only https is allowed: ", 0), 0u) << got.error();
  // The head handler never ran, so the refusal came before any response and not after reading one.
  EXPECT_FALSE(head);
  EXPECT_EQ(plain_hits.load(), 0);
}

TEST_F(UpdateCheckHttps, NamesAClosedPortAConnectionFailure) {
  // Kept alive for the whole test, so that the port goes on refusing connections while the check
  // runs.
  test::RefusingPort closed;
  ASSERT_GT(closed.port(), 0);
  auto env = env_for({});
  env.config.endpoints = {"https://127.0.0.1:" + std::to_string(closed.port()) + "/latest.json"};
  UpdateCheckInfo info = run_update_check("en", env);
  EXPECT_EQ(info.error_hint, "Update server timed out.");
}

// ---------------------------------------------------------------------------
// The automatic check: throttles on a fake clock

// An HTTP client that answers every request the same way and counts them.
class ScriptedHttp final : public platform::HttpClient {
 public:
  // Follows the order of a real transfer: the head first, then the body, here in one piece. Either
  // handler can stop it by returning false. A scripted failure ends it before the head is
  // delivered.
  Status get(const std::string&, const platform::HttpGetOptions&, const platform::HttpHeadHandler& on_head,
             const platform::HttpDataHandler& on_data) override {
    // Counted before the hook runs, so a request that is still blocked in the hook already shows
    // in the count; the overlap test relies on this.
    ++calls;
    if (during) during();
    if (failure) return make_error(*failure);
    if (!on_head({200, body.size()})) return make_error("request stopped");
    if (!on_data(body)) return make_error("request stopped");
    return {};
  }
  void cancel() override {}
  std::string body = manifest_json("0.2.0");
  // While this is set every request fails with that text; resetting it makes the next request
  // succeed.
  std::optional<std::string> failure;
  std::function<void()> during;  // runs while the "network" is busy
  // Atomic because checks may run on another thread while the test reads the count.
  std::atomic<int> calls{0};
};

// Wires an application with managed state, a scripted client and a settable clock. The
// environment's clock function points back into this object, so a harness must stay where it was
// built and outlive every check that uses it.
struct Harness {
  Harness() {
    app.host = &host;
    AppState s;
    s.settings.language = "en";
    state = std::make_shared<SharedAppState>(std::move(s));
    // The automatic check finds the state through the host. Leaving this step out is exactly what
    // the tests without state do.
    host.state().manage(state);
    env = test::loopback_env(http, {"https://releases.example/latest.json"}, std::string(kUpdatePublicKey));
    env.now = [this] { return clock.load(); };
  }
  int events_named(const std::string& name) const {
    int n = 0;
    for (const auto& e : host.emitted()) n += e.event == name;
    return n;
  }

  platform::FakeHost host;
  App app;
  AppStateHandle state;
  std::shared_ptr<ScriptedHttp> http = std::make_shared<ScriptedHttp>();
  // Counted in seconds, as the throttles are. It moves only when a test moves it, so the limits
  // can be hit to the second without waiting.
  std::atomic<std::int64_t> clock{1'800'000'000};
  UpdaterEnv env;
};

TEST(UpdateThrottle, AutomaticCheckRunsOnlyWhenAllowed) {
  struct Case {
    const char* name;
    bool auto_check;
    bool running;
    // Both ages are relative to the start of the check, and an empty one means it never happened.
    // A negative age lies in the future.
    std::optional<std::int64_t> ok_secs_ago;
    std::optional<std::int64_t> attempt_secs_ago;
    bool checks;
  };
  // Two limits apply together: 60 s since the last attempt and 600 s since the last success, each
  // allowing the check at exactly its value. With a success 300 s ago and an attempt 120 s ago the
  // first limit is met but the second is not. After the clock went back the attempt lies 3600 s
  // ahead, so its age is below 60 and the check waits.
  const Case cases[] = {
      {"never checked", true, false, std::nullopt, std::nullopt, true},
      {"automatic checks off", false, false, std::nullopt, std::nullopt, false},
      {"another automatic check runs", true, true, std::nullopt, std::nullopt, false},
      {"attempt 59 s ago", true, false, std::nullopt, 59, false},
      {"attempt 60 s ago", true, false, std::nullopt, 60, true},
      {"success 599 s ago", true, false, 599, 599, false},
      {"success 600 s ago", true, false, 600, 600, true},
      {"success long ago, attempt 30 s ago", true, false, 5000, 30, false},
      {"success 300 s ago, attempt 120 s ago", true, false, 300, 120, false},
      {"clock went back", true, false, std::nullopt, -3600, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const std::int64_t start = h.clock.load();
    // The odd time of day marks this as the old answer, so a skipped check can be told from one
    // that stored something new.
    const UpdateCheckInfo old_info{"0.1.18", false, {}, {}, {}, "01:02:03", {}};
    {
      // The lock is held only inside this block, because the check needs the same state.
      auto st = h.state->lock();
      st->settings.auto_check_updates = c.auto_check;
      st->update_check_running = c.running;
      if (c.ok_secs_ago) st->update_checked_ok_at = start - *c.ok_secs_ago;
      if (c.attempt_secs_ago) st->update_checked_at = start - *c.attempt_secs_ago;
      st->update_info = old_info;
    }
    // The check itself takes 5 s of the fake clock; the running flag is up meanwhile.
    bool running_meanwhile = false;
    // The hook locks the state itself, which relies on the check not holding that lock during the
    // request.
    h.http->during = [&] {
      running_meanwhile = h.state->lock()->update_check_running;
      h.clock += 5;
    };

    auto_update_check_task(h.app, h.env);

    auto st = h.state->lock();
    if (c.checks) {
      EXPECT_EQ(h.http->calls.load(), 1);
      EXPECT_TRUE(running_meanwhile);
      EXPECT_FALSE(st->update_check_running);
      // Both times are 5 s after the start: they are taken when the check ends, so the throttles
      // count from its end.
      EXPECT_EQ(st->update_checked_at, start + 5);
      EXPECT_EQ(st->update_checked_ok_at, start + 5);
      ASSERT_TRUE(st->update_info);
      EXPECT_EQ(st->update_info->latest_version, "0.2.0");
      EXPECT_EQ(h.events_named("state-changed"), 1);
    } else {
      EXPECT_EQ(h.http->calls.load(), 0);
      // A skipped check must leave the flag as it found it. Clearing it would let a third check
      // start beside the one that is running.
      EXPECT_EQ(st->update_check_running, c.running);
      EXPECT_EQ(st->update_checked_at, c.attempt_secs_ago ? std::optional(start - *c.attempt_secs_ago) : std::nullopt);
      EXPECT_EQ(st->update_info, old_info);
      EXPECT_TRUE(h.host.emitted().empty());
    }
  }
}

// The last success is kept apart from the last attempt. A failure moves only the attempt, so the
// next try has to wait 60 s and not 600 s, and the user keeps seeing the earlier answer.
TEST(UpdateThrottle, FailedAutomaticCheckKeepsTheLastGoodAnswerQuietly) {
  Harness h;
  h.http->failure = "dns error: Could not resolve host: releases.example";
  const UpdateCheckInfo good{"0.1.18", true, "0.1.19", std::nullopt, std::nullopt, "08:00:00", std::nullopt};
  {
    auto st = h.state->lock();
    st->update_info = good;
    // An hour is past both limits, so the check really runs and meets the failure.
    st->update_checked_ok_at = h.clock - 3600;
    st->update_checked_at = h.clock - 3600;
  }
  auto_update_check_task(h.app, h.env);
  auto st = h.state->lock();
  EXPECT_EQ(h.http->calls.load(), 1);
  EXPECT_EQ(st->update_info, good);
  EXPECT_EQ(st->update_checked_ok_at, h.clock - 3600);
  EXPECT_EQ(st->update_checked_at, h.clock.load());
  EXPECT_FALSE(st->update_check_running);
  // Nothing the user can see has changed, so no event is sent.
  EXPECT_TRUE(h.host.emitted().empty());
}

TEST(UpdateThrottle, TwoAutomaticChecksNeverOverlap) {
  Harness h;
  std::mutex m;
  std::condition_variable cv;
  // Both flags are guarded by the mutex: one reports that the first check is inside its request,
  // the other lets it finish.
  bool inside = false, release = false;
  h.http->during = [&] {
    std::unique_lock<std::mutex> lock(m);
    inside = true;
    cv.notify_all();
    // Waiting with a condition makes the order of the two threads irrelevant and guards against
    // spurious wakeups.
    cv.wait(lock, [&] { return release; });
  };
  std::thread first([&] { auto_update_check_task(h.app, h.env); });
  {
    std::unique_lock<std::mutex> lock(m);
    // The second check may start only once the first is known to be inside its request; otherwise
    // it could win the race and block this thread.
    cv.wait(lock, [&] { return inside; });
  }
  // Past the 60 s attempt throttle: only the running check holds the second back.
  h.clock += 120;
  // This must return while the first check is still blocked. If it reached the network it would
  // wait in the hook for a release that only this thread gives, and the test would hang.
  auto_update_check_task(h.app, h.env);
  EXPECT_EQ(h.http->calls.load(), 1);
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  // Joined before the results are read and before the mutex and flags that the hook uses go out of
  // scope.
  first.join();
  EXPECT_EQ(h.events_named("state-changed"), 1);
  EXPECT_FALSE(h.state->lock()->update_check_running);
}

// The host is there but no state was handed to it, so the check has to end before any request or
// event.
TEST(UpdateThrottle, WithoutStateNothingHappens) {
  platform::FakeHost host;
  App app;
  app.host = &host;
  auto http = std::make_shared<ScriptedHttp>();
  auto env = test::loopback_env(http, {"https://releases.example/latest.json"}, std::string(kUpdatePublicKey));
  auto_update_check_task(app, env);
  EXPECT_EQ(http->calls.load(), 0);
  EXPECT_TRUE(host.emitted().empty());
}

// Polls every 5 ms on the calling thread until the condition holds or the limit passes. It uses
// the steady clock, so a change of the system time cannot shorten or stretch the wait.
template <typename Pred>
bool wait_for(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look after the deadline, for a condition that became true during the final sleep.
  return pred();
}

TEST(UpdateThrottle, ScheduledCheckRunsAfterItsDelayOnTheRuntime) {
  Harness h;
  // Declared after the harness and so destroyed before it, which matters because the scheduled
  // task uses the harness.
  Runtime runtime(2);
  const auto t0 = std::chrono::steady_clock::now();
  schedule_update_check(h.app, runtime, 150, h.env);
  EXPECT_EQ(h.http->calls.load(), 0);  // returned at once
  // The event is what the test waits for; the reads below rely on the result being stored before
  // it is sent.
  ASSERT_TRUE(wait_for([&] { return h.events_named("state-changed") == 1; }));
  // Only the lower bound is checked, as a busy machine may start the task late but never early.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 150ms);
  EXPECT_TRUE(h.state->lock()->update_info);
  EXPECT_EQ(h.http->calls.load(), 1);
}

// ---------------------------------------------------------------------------
// The command and the notification area's flow

TEST(UpdateCommands, CommandAlwaysChecksAndStoresEvenAFailure) {
  // In contrast to the automatic check, the command answers a direct request: it ignores the
  // setting, both throttles and the running flag, and its failure replaces the earlier good
  // answer.
  Harness h;
  h.http->failure = "Operation timed out after 30000 milliseconds with 0 bytes received";
  const UpdateCheckInfo good{"0.1.18", true, "0.1.19", std::nullopt, std::nullopt, "08:00:00", std::nullopt};
  {
    auto st = h.state->lock();
    // Everything that holds the automatic check back.
    st->settings.auto_check_updates = false;
    st->update_check_running = true;
    st->update_checked_ok_at = h.clock - 1;
    st->update_checked_at = h.clock - 1;
    st->update_info = good;
  }
  UpdateCheckInfo failed = check_app_update(h.app, *h.state, h.env);
  EXPECT_EQ(failed.error_hint, "Update server timed out.");
  {
    auto st = h.state->lock();
    // The stored answer is the very one returned to the caller, so the window and the command
    // cannot disagree.
    EXPECT_EQ(st->update_info, failed);
    EXPECT_EQ(st->update_checked_at, h.clock.load());
    // A failure leaves the time of the last success alone even though it overwrites the answer.
    EXPECT_EQ(st->update_checked_ok_at, h.clock - 1);
    EXPECT_TRUE(st->update_check_running);  // not the command's flag
  }
  // Even a failure is announced here, since the stored answer has changed.
  EXPECT_EQ(h.events_named("state-changed"), 1);

  h.http->failure.reset();
  // Ten seconds are far inside the 60 s limit, so the second run shows again that the command is
  // not throttled, and the new time can be told from the old one.
  h.clock += 10;
  UpdateCheckInfo ok = check_app_update(h.app, *h.state, h.env);
  EXPECT_TRUE(ok.update_available);
  EXPECT_FALSE(ok.error_hint);
  auto st = h.state->lock();
  EXPECT_EQ(st->update_info, ok);
  EXPECT_EQ(st->update_checked_ok_at, h.clock.load());
  EXPECT_EQ(h.events_named("state-changed"), 2);
  EXPECT_EQ(h.http->calls.load(), 2);
}

TEST(UpdateCommands, TrayFlowOpensTheUpdaterThenChecks) {
  Harness h;
  // The lock lives only until the end of this statement. With automatic checks off, a request can
  // come only from the flow itself.
  h.state->lock()->settings.auto_check_updates = false;
  Runtime runtime(2);
  const auto t0 = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration navigate_after{};
  // Despite the name, this records when the request starts, not when the navigation event is sent.
  h.http->during = [&] { navigate_after = std::chrono::steady_clock::now() - t0; };
  run_update_check_flow(h.app, runtime, h.env);
  // Nothing may have been sent by the time the call returns; the caller is not made to wait for
  // the flow.
  EXPECT_TRUE(h.host.emitted().empty());
  ASSERT_TRUE(wait_for([&] { return h.events_named("state-changed") == 1; }));
  // The request must come at least 260 ms after the call, and the order of the events below shows
  // that the updater was opened before the answer arrived.
  EXPECT_GE(navigate_after, 260ms);
  std::vector<std::string> names;
  for (const auto& e : h.host.emitted()) {
    names.push_back(e.event);
    // Both events go out with an empty target and a null payload: they carry no data, so a
    // listener has to fetch the state itself.
    EXPECT_EQ(e.target, "");
    EXPECT_EQ(e.payload_json, "null");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"navigate-to-updater", "state-changed"}));
  auto st = h.state->lock();
  ASSERT_TRUE(st->update_info);
  EXPECT_EQ(st->update_info->latest_version, "0.2.0");
  EXPECT_EQ(st->update_checked_ok_at, h.clock.load());
}

// Opening the updater does not depend on the state, but the check does. Exactly one event and no
// request is the expected end.
TEST(UpdateCommands, TrayFlowWithoutStateOnlyNavigates) {
  platform::FakeHost host;
  App app;
  app.host = &host;
  auto http = std::make_shared<ScriptedHttp>();
  auto env = test::loopback_env(http, {"https://releases.example/latest.json"}, std::string(kUpdatePublicKey));
  Runtime runtime(1);
  run_update_check_flow(app, runtime, env);
  ASSERT_TRUE(wait_for([&] { return !host.emitted().empty(); }));
  // The runtime is stopped before the counts are read, as they are meant to be final.
  runtime.stop();
  ASSERT_EQ(host.emitted().size(), 1u);
  EXPECT_EQ(host.emitted()[0].event, "navigate-to-updater");
  EXPECT_EQ(http->calls.load(), 0);
}

}  // namespace
}  // namespace mv
