// Installing an update: minisign signatures made by the minisign tool, the
// progress events, and whole installations from a loopback HTTPS server
// that replace a copy of an executable in a temporary folder.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <elf.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

#include "core/commands/commands_update.h"
#include "core/runtime.h"
#include "core/engine/scheduler_state.h"
#include "core/updater/minisign.h"
#include "core/updater/update_config.h"
#include "core/updater/updater.h"
#include "platform/fake/fake_host.h"
#include "platform/linux/exe_replace_installer.h"
#include "support/test_util.h"
#include "update_test_support.h"

namespace mv {
namespace {

using namespace std::chrono_literals;
using test::HttpsTestServer;
using test::HttpTestServer;
using test::MinisignKey;
using test::TempDir;
using test::TestCertificate;

// Works on its own copy, so the caller's bytes stay intact. XOR with 1 turns over the lowest bit,
// which makes the byte differ whatever it was and keeps the length. The index must lie inside the
// string; nothing here checks it.
std::string flip_one_byte(std::string s, std::size_t at) {
  s[at] = static_cast<char>(s[at] ^ 0x01);
  return s;
}

// Replaces the trusted comment line, keeping its signature.
std::string with_trusted_comment(const std::string& sig, const std::string& comment) {
  // The leading newline matters: the first line of a signature, "untrusted comment: ", also
  // contains "trusted comment: ", and without the newline the search would stop there.
  const std::string lead = "\ntrusted comment: ";
  const auto start = sig.find(lead);
  // Starting one past the match skips the newline that begins it, so this finds the one that ends
  // the comment line. The tail copied from there keeps that newline and the signature of the
  // comment after it.
  const auto end = sig.find('\n', start + 1);
  return sig.substr(0, start) + lead + comment + sig.substr(end);
}

// ---------------------------------------------------------------------------
// Signatures

class UpdateSignature : public ::testing::Test {
 protected:
  void SetUp() override {
    // 16 bytes of text and 100000 of filler, so the offsets the tests change, such as 5000, lie
    // well inside the file.
    test::write_file(file, "the new release\n" + std::string(100000, 'x'));
    test::write_file(empty, "");
  }
  // Initializers run in the order of declaration, so the folder has to come first: the paths and
  // both keys below are made inside it.
  TempDir dir;
  fs::path file = dir / "package";
  fs::path empty = dir / "empty";
  MinisignKey key = test::make_minisign_key(dir.path(), "release");
  MinisignKey other = test::make_minisign_key(dir.path(), "other");
};

TEST_F(UpdateSignature, ReadsTheToolsPublicKeyInBothForms) {
  const std::string text = key.public_text();
  auto from_file = parse_minisign_public_key(text);
  ASSERT_TRUE(from_file) << from_file.error();
  // The tool writes the key id into the first line of the file, so this compares the id text made
  // here with the tool's own.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "untrusted comment: minisign public key " + minisign_key_id_text(from_file->key_id));

  auto from_config = parse_minisign_public_key_base64(key.config_text());
  ASSERT_TRUE(from_config) << from_config.error();
  EXPECT_EQ(from_config->key_id, from_file->key_id);
  EXPECT_EQ(from_config->key, from_file->key);

  // The comment line is optional: the key line alone must give the same key.
  auto line_only = parse_minisign_public_key(text.substr(text.find('\n') + 1));
  ASSERT_TRUE(line_only) << line_only.error();
  EXPECT_EQ(line_only->key, from_file->key);

  // Cutting four characters from the key line removes one whole base64 group, three bytes, so what
  // is left still decodes but is too short for a key. The last input is two key files in a row,
  // which must not be read as the first one.
  const std::string key_line = text.substr(text.find('\n') + 1);
  for (const std::string& bad : {std::string(""), std::string("untrusted comment: x\nnot base64\n"),
                                 "untrusted comment: x\n" + key_line.substr(4),
                                 "comment: x\n" + key_line, text + text}) {
    EXPECT_FALSE(parse_minisign_public_key(bad)) << bad;
    // The same texts in the form the configuration uses: the outer base64 is well formed, so the
    // refusal has to come from the text inside.
    EXPECT_FALSE(parse_minisign_public_key_base64(test::base64(bad))) << bad;
  }
  // One character more breaks the groups of four. The next check passes the plain file text, whose
  // spaces and colon are not base64.
  EXPECT_FALSE(parse_minisign_public_key_base64(key.config_text() + "A"));
  EXPECT_FALSE(parse_minisign_public_key_base64(text));
}

TEST(UpdateSignatureKeyId, PrintedAsMinisignPrintsIt) {
  // Ids as minisign wrote them in the comments of real key files.
  EXPECT_EQ(minisign_key_id_text({0x2A, 0x49, 0x48, 0x35, 0x5C, 0xEA, 0x0A, 0xA4}), "A40AEA5C3548492A");
  // There is no zero padding in front: the last byte 0x03 prints as "3", leaving 15 digits. A zero
  // further in stays, as in the "01" made from 0x01.
  EXPECT_EQ(minisign_key_id_text({0xCC, 0x01, 0x9C, 0x40, 0x42, 0x3F, 0x32, 0x03}), "3323F42409C01CC");
}

TEST_F(UpdateSignature, VerifiesWhatTheKeySignedAndNothingElse) {
  const std::string bytes = test::read_file(file);
  const std::string prehashed = test::minisign_sign(key, file);
  const std::string legacy = test::minisign_sign(key, file, {.legacy = true});
  const std::string by_other = test::minisign_sign(other, file);
  const std::string of_empty = test::minisign_sign(key, empty);
  // Pins the comment the tool was asked to sign, tab included, because the loop below expects to
  // get exactly this text back from every signature that verifies.
  ASSERT_TRUE(prehashed.find("trusted comment: timestamp:1767225600\tfile:morvanith") != std::string::npos);

  const auto k = *parse_minisign_public_key(key.public_text());
  const auto o = *parse_minisign_public_key(other.public_text());
  const std::string other_id = minisign_key_id_text(o.key_id);
  const std::string our_id = minisign_key_id_text(k.key_id);

  struct Case {
    const char* name;
    std::string file;
    std::string signature;
    std::optional<std::string> error;  // nothing: verifies
  };
  // The messages tell apart which check refused. A signature by the other key stops at the key id;
  // that of the empty file carries the right id and fails on the content. With only the trusted
  // comment changed, the signature over the file still holds, so the refusal must come from the
  // second signature, the one that covers the comment.
  const Case cases[] = {
      {"prehashed", bytes, prehashed, std::nullopt},
      {"legacy, as minisign -V accepts it", bytes, legacy, std::nullopt},
      {"empty file", "", of_empty, std::nullopt},
      {"CRLF line ends", bytes, [&] {
         // Turns each "\n" into "\r\n", as a signature looks after passing through a tool that
         // rewrites line ends.
         std::string s;
         for (char c : prehashed) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return s;
       }(), std::nullopt},
      {"a flipped byte", flip_one_byte(bytes, 5000), prehashed, "signature verification failed"},
      {"a flipped last byte", flip_one_byte(bytes, bytes.size() - 1), prehashed, "signature verification failed"},
      {"one byte more", bytes + "x", prehashed, "signature verification failed"},
      {"legacy with a flipped byte", flip_one_byte(bytes, 0), legacy, "signature verification failed"},
      {"signed by another key", bytes, by_other,
       "signature key id " + other_id + " is not the key id " + our_id + " of the public key"},
      {"trusted comment changed", bytes, with_trusted_comment(prehashed, "timestamp:1767225600\tfile:other"),
       "trusted comment verification failed"},
      {"legacy trusted comment changed", bytes, with_trusted_comment(legacy, "x"),
       "trusted comment verification failed"},
      {"signature of another file", bytes, of_empty, "signature verification failed"},
      {"not a signature", bytes, "hello", "invalid signature: expected the four lines of a minisign signature"},
      {"empty", bytes, "", "invalid signature: expected the four lines of a minisign signature"},
  };
  for (const auto& c : cases) {
    auto v = minisign_verify(k, c.file, c.signature);
    // The ASSERT comes before the result is used, since error() has a meaning only on failure and
    // the value only on success. It also ends the test at the first case that goes the wrong way.
    if (c.error) {
      ASSERT_FALSE(v) << c.name;
      EXPECT_EQ(v.error(), *c.error) << c.name;
    } else {
      ASSERT_TRUE(v) << c.name << ": " << v.error();
      EXPECT_EQ(*v, "timestamp:1767225600\tfile:morvanith") << c.name << ": the verified trusted comment";
    }
  }
}

TEST_F(UpdateSignature, RefusesForgedSignatureFields) {
  const std::string bytes = test::read_file(file);
  const std::string sig = test::minisign_sign(key, file);
  const auto k = *parse_minisign_public_key(key.public_text());
  // The second line: base64 of algorithm, key id and signature.
  const auto l1 = sig.find('\n') + 1;
  // This is the newline itself, not the character after it. with_line appends the text from here
  // on, so a replacement must not bring a newline of its own.
  const auto l2 = sig.find('\n', l1);
  const std::string line = sig.substr(l1, l2 - l1);
  auto with_line = [&](const std::string& replacement) { return sig.substr(0, l1) + replacement + sig.substr(l2); };

  // An unknown algorithm, built from the real line with its first bytes changed.
  std::string raw(74, '\0');
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature. In base64 they take 100
  // characters with one "=", which EVP_DecodeBlock turns into 75 bytes; the last is a zero and
  // falls on the string's terminator.
  ASSERT_EQ(EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                            reinterpret_cast<const unsigned char*>(line.data()), static_cast<int>(line.size())),
            75);  // EVP_DecodeBlock counts the padding byte too
  std::string unknown = raw;
  // The key id and the signature bytes stay as they were, so only the algorithm can be the reason
  // for the refusal.
  unknown[1] = 'X';
  // A legacy tag on a prehashed signature: the signature no longer matches.
  std::string relabelled = raw;
  // "Ed" marks a signature over the file itself, "ED" one over its hash. The relabelled line is
  // therefore well formed and names the right key, and is checked against the wrong message.
  relabelled[1] = 'd';

  EXPECT_EQ(minisign_verify(k, bytes, with_line(test::base64(unknown))).error(),
            "invalid signature: unsupported algorithm");
  EXPECT_EQ(minisign_verify(k, bytes, with_line(test::base64(relabelled))).error(), "signature verification failed");
  // Without its first group the line still has 96 proper base64 characters, but they decode to 71
  // bytes instead of 74. A wrong length is reported as a bad line too.
  EXPECT_EQ(minisign_verify(k, bytes, with_line(line.substr(4))).error(),
            "invalid signature: bad base64 signature line");
}

// The README's signing steps are what release managers run: the comment they
// sign with must be the one the program holds a 0.2.0 Linux package to.
TEST(UpdateReleaseSteps, TheReadmeSignsWithTheCommentTheProgramExpects) {
  // The README lies two folders above the test data folder.
  const std::string readme = test::read_file(fs::path(MV_TEST_DATA_DIR).parent_path().parent_path() / "README.md");
  std::smatch sign_step, manifest_step;
  // "." does not match a line end here, so "minisign -S" and its -t argument must stand on one
  // line of the README. The quoted text after -t is the captured group.
  ASSERT_TRUE(std::regex_search(readme, sign_step, std::regex(R"re(minisign -S\S* .*-t "([^"]*)")re")));
  ASSERT_TRUE(std::regex_search(readme, manifest_step, std::regex(R"re(--arg v (\S+))re")));
  // The version comes from the manifest step and the comment from the signing step, so this fails
  // when only one of them is moved to a new version.
  EXPECT_EQ(sign_step[1].str(), release_trusted_comment(manifest_step[1].str(), "linux-x86_64"));
  // The literal keeps the check honest if the README and release_trusted_comment change together:
  // packages are signed with this very form.
  EXPECT_EQ(sign_step[1].str(), "morvanith 0.2.0 linux-x86_64");
}

// ---------------------------------------------------------------------------
// Progress

TEST(UpdateProgress, PercentOfTheAnnouncedSize) {
  struct Case {
    std::uint64_t downloaded;
    std::optional<std::uint64_t> total;
    std::optional<std::uint32_t> percent;
  };
  // 1 of 201 is just under half a percent and gives 0, and 2 of 3 is 66.67 and gives 67. More
  // bytes than announced stay at 100. A total of zero counts as unknown, since there is nothing to
  // divide by. The last pair does not fit in 32 bits.
  const Case cases[] = {
      {0, 100, 0},         {1, 200, 1},  // 0.5 rounds up
      {1, 201, 0},         {2, 3, 67},       {100, 100, 100},
      {150, 100, 100},     {5, std::nullopt, std::nullopt},
      {0, 0, std::nullopt}, {7, 0, std::nullopt},
      {std::uint64_t{1} << 40, std::uint64_t{1} << 41, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_percent(c.downloaded, c.total), c.percent)
        << c.downloaded << " of " << (c.total ? std::to_string(*c.total) : "?");
  }
}

TEST(UpdateProgress, EventJson) {
  // Unknown numbers are written as null, not left out. The comparison is on the whole text, so the
  // names and the order of the keys are fixed as well.
  EXPECT_EQ(json::to_json(UpdateProgressEvent{"downloading", 5, std::nullopt, std::nullopt}),
            R"({"phase":"downloading","downloaded_bytes":5,"total_bytes":null,"percent":null})");
  EXPECT_EQ(json::to_json(UpdateProgressEvent{"installing", 10, 10, 100}),
            R"({"phase":"installing","downloaded_bytes":10,"total_bytes":10,"percent":100})");
}

// ---------------------------------------------------------------------------
// Installation

// Records the hand-over instead of making it.
class RecordingInstaller final : public platform::Installer {
 public:
  Status install(std::string_view package) override {
    // Keeps a copy of its own, because a string_view only borrows the caller's bytes and the tests
    // look at them after the call.
    packages.emplace_back(package);
    if (before) before();
    return failure ? Status(make_error(*failure)) : Status();
  }
  // One entry for each hand-over, so an empty list shows that the installer was not reached.
  std::vector<std::string> packages;
  std::optional<std::string> failure;
  std::function<void()> before;
};

// The trusted comment the release steps sign a 0.2.0 package with.
constexpr const char* kSignedAs = "morvanith 0.2.0 linux-x86_64";

// A copy of an ELF header with one field changed (the package is padded far
// past any header).
std::string with_byte(std::string elf, std::size_t at, unsigned char value) {
  // e_machine and e_type are 16 bits wide, but in a little-endian header the low byte comes first.
  // The values used here fit in that byte and the high one is already zero, so changing one byte
  // sets the whole field.
  elf[at] = static_cast<char>(value);
  return elf;
}

// Runs whole installations against the loopback servers. The handlers read the manifest and the
// package from members when a request arrives, so a test changes what is released through
// publish() or serve_signed() and then calls install_app_update with env(). FakeHost records the
// events and restarts, and the file at target shows whether the program was replaced.
class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // The "new version": a real program of this machine (echo), padded so it
    // arrives in many pieces; ELF ignores what follows its segments.
    new_version = test::read_file("/bin/echo") + std::string(300000, '\0');
    signature = sign(new_version, kSignedAs);
    // The same bytes and the same comment under the other key, so a test that uses it differs from
    // the good release in the key alone.
    other_signature = sign(new_version, kSignedAs, other);

    auto& s = https.server();
    // Captures the fixture, not the bytes: what is sent is whatever served_package holds at the
    // time of the request.
    s.Get("/pkg", [this](const auto&, auto& res) { res.set_content(served_package, "application/octet-stream"); });
    s.Get("/pkg-chunked", [this](const auto&, auto& res) {
      // The provider below runs after this handler has returned, so the body is held by a shared
      // pointer that the provider keeps alive. It is a snapshot, unaffected by later changes to
      // served_package.
      auto body = std::make_shared<std::string>(served_package);
      res.set_chunked_content_provider("application/octet-stream",
                                       [body](std::size_t offset, httplib::DataSink& sink) {
                                         // Called again and again with the count of bytes sent so
                                         // far. Each call sends at most 16384, so the 300000 bytes
                                         // of padding alone take 19 pieces, and the client gets no
                                         // length in advance.
                                         if (offset < body->size()) {
                                           sink.write(body->data() + offset,
                                                      std::min<std::size_t>(16384, body->size() - offset));
                                         } else {
                                           sink.done();
                                         }
                                         return true;
                                       });
    });
    s.Get("/pkg-slow", [this](const auto&, auto& res) {
      {
        // Tells the test that the request has come in, then holds the answer back. Waiting gives
        // up the mutex, so the test can take it to set slow_released. The limit of 5 s keeps a
        // failed test from blocking the server's shutdown for good.
        std::unique_lock<std::mutex> lock(gate_mutex);
        slow_requested = true;
        gate_cv.notify_all();
        gate_cv.wait_for(lock, 5s, [this] { return slow_released; });
      }
      res.set_content(served_package, "application/octet-stream");
    });
    // A few bytes every 50 ms for up to 30 s: never stalled, never done.
    s.Get("/pkg-trickle", [this](const auto&, auto& res) {
      // The provider is called many times, so the deadline is set once here and shared, instead of
      // starting afresh with each piece.
      auto until = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now() + 30s);
      res.set_chunked_content_provider("application/octet-stream",
                                       [this, until](std::size_t, httplib::DataSink& sink) {
                                         // Without the look at stopping(), the destructor of the
                                         // server could wait for this response until the 30 s are
                                         // over.
                                         if (https.stopping() || std::chrono::steady_clock::now() > *until) {
                                           sink.done();
                                           return true;
                                         }
                                         std::this_thread::sleep_for(50ms);
                                         // A failed write means the client has gone; handing that
                                         // result back ends the response.
                                         return sink.write("morvanith", 9);
                                       });
    });
    s.Get("/pkg-to-http", [this](const auto&, auto& res) { res.set_redirect(http.url("/pkg")); });
    s.Get("/latest.json", [this](const auto&, auto& res) { res.set_content(manifest, "application/json"); });
    http.server().Get("/pkg", [this](const auto&, auto& res) {
      // Counts what reaches the plain server, so a test can show that the redirect was not
      // followed, beyond seeing an error.
      ++plain_hits;
      res.set_content(served_package, "application/octet-stream");
    });
    // The ports are chosen in start(). Routes have to be in place before it, and publish(), which
    // puts the port into the package's URL, can only come after it.
    https.start();
    http.start();

    served_package = new_version;
    publish("0.2.0", "/pkg", signature);

    app.host = &host;
    AppState s0;
    // The language is fixed because the tests compare the translated error texts.
    s0.settings.language = "en";
    s0.data_dir = dir / "data";
    state = std::make_shared<SharedAppState>(std::move(s0));
    host.state().manage(state);

    // A copy of an executable stands in for the running program.
    fs::create_directories(dir / "bin");
    // copy_file does not create folders, hence the line before. The old program is "true" and the
    // new one "echo", so both the bytes and the output tell them apart.
    fs::copy_file("/bin/true", target);
    old_version = test::read_file(target);
  }

  // Changes only the manifest. The bytes behind the path and the signature are up to the caller,
  // which lets a test combine a good package with a wrong signature.
  void publish(const std::string& version, const std::string& path, const std::string& sig) {
    manifest = test::manifest_json(version, https.url(path), sig);
  }

  // The signature the release steps would make for these bytes.
  std::string sign(const std::string& bytes, const std::string& trusted_comment) { return sign(bytes, trusted_comment, key); }
  std::string sign(const std::string& bytes, const std::string& trusted_comment, const MinisignKey& with) {
    // The running number gives each package a file of its own, and so a separate ".minisig" beside
    // it.
    const fs::path file = dir / "release" / ("package-" + std::to_string(signed_count++));
    test::write_file(file, bytes);
    return test::minisign_sign(with, file, {.trusted_comment = trusted_comment});
  }

  // Serves these bytes, correctly signed as `signed_as`, as the 0.2.0 release.
  void serve_signed(const std::string& bytes, const std::string& signed_as = kSignedAs) {
    // The signature is made anew over the altered bytes, so such a package passes the signature
    // check and has to be refused for its comment or its content.
    served_package = bytes;
    publish("0.2.0", "/pkg", sign(bytes, signed_as));
  }

  // Each call makes a new HTTP client. A test that wants to cancel a transfer must keep one
  // environment and pass that same one to the installation.
  UpdaterEnv env() const {
    return test::loopback_env(https.client(), {https.url("/latest.json")}, key.config_text());
  }

  std::vector<UpdateProgressEvent> progress() const {
    std::vector<UpdateProgressEvent> out;
    for (const auto& e : host.emitted()) {
      if (e.event != "updater-progress") continue;
      // Reads the events back from the JSON the host was given. at() throws when a key is missing,
      // while a null leaves the optional empty, so the two are not confused.
      auto j = nlohmann::json::parse(e.payload_json);
      UpdateProgressEvent p;
      p.phase = j.at("phase").get<std::string>();
      p.downloaded_bytes = j.at("downloaded_bytes").get<std::uint64_t>();
      if (!j.at("total_bytes").is_null()) p.total_bytes = j.at("total_bytes").get<std::uint64_t>();
      if (!j.at("percent").is_null()) p.percent = j.at("percent").get<std::uint32_t>();
      out.push_back(p);
    }
    return out;
  }

  std::vector<std::string> files_in(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // The order in which a folder is listed is unspecified; sorting makes the comparison with a
    // fixed list reliable.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  MinisignKey key = test::make_minisign_key(dir.path(), "release");
  MinisignKey other = test::make_minisign_key(dir.path(), "other");
  // Declared before the HTTPS server, which is built from its certificate and key, and so also
  // destroyed after it.
  TestCertificate cert{dir / "ca.pem"};
  HttpsTestServer https{cert};
  HttpTestServer http{"http"};
  std::atomic<int> plain_hits{0};
  // Guards slow_requested and slow_released, which the handler's thread and the test's thread
  // share.
  std::mutex gate_mutex;
  std::condition_variable gate_cv;
  bool slow_requested = false, slow_released = false;

  int signed_count = 0;
  std::string new_version, old_version, signature, other_signature;
  std::string served_package, manifest;
  fs::path target = dir / "bin" / "morvanith";

  platform::FakeHost host;
  App app;
  AppStateHandle state;
};

TEST_F(UpdateInstall, ReplacesTheExecutableAndRestarts) {
  platform::ExeReplaceInstaller replace(host, target);
  // Hands over to the real installer, noting what was on disk at that moment.
  struct Observing final : platform::Installer {
    platform::Installer* inner = nullptr;
    fs::path state_file;
    bool state_saved_before = false;
    Status install(std::string_view package) override {
      // Looks for the scheduler's state file before passing the package on. After the hand-over
      // the program restarts, so the state must already be on disk by then.
      state_saved_before = fs::exists(state_file);
      return inner->install(package);
    }
  } installer;
  installer.inner = &replace;
  installer.state_file = scheduler_state_path(dir / "data");

  Status done = install_app_update(app, *state, installer, env());
  ASSERT_TRUE(done) << done.error();

  // Replaced in place, executable, and it is the new program.
  EXPECT_EQ(test::read_file(target), new_version);
  struct stat st{};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type and keeps the permissions together with the set-id and sticky
  // bits, so none of those may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // Runs the replaced file. The new program is echo, so it prints its argument back, which the old
  // one would not.
  FILE* run = ::popen(("'" + target.string() + "' morvanith-0.2.0").c_str(), "r");
  ASSERT_TRUE(run);
  char line[64] = {0};
  ASSERT_TRUE(std::fgets(line, sizeof line, run));
  ::pclose(run);
  EXPECT_STREQ(line, "morvanith-0.2.0\n");
  // Nothing staged is left behind.
  EXPECT_EQ(files_in(dir / "bin"), std::vector<std::string>{"morvanith"});

  EXPECT_TRUE(installer.state_saved_before);
  EXPECT_EQ(host.restarts, 1);
  EXPECT_TRUE(host.exits.empty());

  // "downloading" piece by piece up to the whole, then one "installing".
  auto events = progress();
  // At least two "downloading" events and the final "installing": the package must have been
  // reported in more than one piece. This also makes the index size() - 2 below valid.
  ASSERT_GE(events.size(), 3u);
  const std::uint64_t size = new_version.size();
  std::uint64_t last = 0;
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    const auto& e = events[i];
    EXPECT_EQ(e.phase, "downloading");
    // Starting from 0 with a strict comparison, the first event must already count some bytes and
    // no amount may be reported twice.
    EXPECT_GT(e.downloaded_bytes, last);
    last = e.downloaded_bytes;
    EXPECT_EQ(e.total_bytes, size);
    EXPECT_EQ(e.percent, progress_percent(e.downloaded_bytes, size));
  }
  EXPECT_EQ(events[events.size() - 2].downloaded_bytes, size);
  EXPECT_EQ(events[events.size() - 2].percent, 100u);
  EXPECT_EQ(events.back(), (UpdateProgressEvent{"installing", size, size, 100}));
  for (const auto& e : host.emitted()) EXPECT_EQ(e.event, "updater-progress");
}

TEST_F(UpdateInstall, UnknownLengthSendsNullTotals) {
  // The bytes and the signature are those of the normal release; only the way they are sent
  // differs.
  publish("0.2.0", "/pkg-chunked", signature);
  RecordingInstaller installer;
  Status done = install_app_update(app, *state, installer, env());
  ASSERT_TRUE(done) << done.error();
  ASSERT_EQ(installer.packages, std::vector<std::string>{new_version});
  auto events = progress();
  ASSERT_GE(events.size(), 3u);
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].phase, "downloading");
    EXPECT_FALSE(events[i].total_bytes);
    EXPECT_FALSE(events[i].percent);
    if (i > 0) {
      EXPECT_GT(events[i].downloaded_bytes, events[i - 1].downloaded_bytes);
    }
  }
  const std::uint64_t size = new_version.size();
  // Once everything has arrived the size is known, so the last event carries a total and 100
  // percent although none of the earlier ones could.
  EXPECT_EQ(events.back(), (UpdateProgressEvent{"installing", size, size, 100}));
}

TEST_F(UpdateInstall, FailuresLeaveTheProgramAsItWas) {
  struct Case {
    const char* name;
    // Runs after the defaults have been restored, so each case changes just what it names and does
    // not depend on the one before.
    std::function<void()> arrange;
    std::string language;
    std::string error;  // exact, or a prefix when it ends with "..."
    // The package is checked after the "installing" event has been sent. Cases that fail on the
    // signature, the comment or the executable therefore reach it; those that fail on the manifest
    // or the download do not.
    bool reaches_installing;
  };
  const std::string pkg_error = "Package verification failed: ";
  // The expected comment is made from the version the manifest announces and this platform, which
  // is why the case announced as 9.9.9 names 9.9.9 in its error. It must match in full: the one
  // with " beta" at the end is refused. The ELF cases carry a valid signature and the right
  // comment, so only the look at the header can stop them.
  const Case cases[] = {
      {"no newer release", [&] { publish("0.1.18", "/pkg", signature); }, "en", "Already up to date.", false},
      {"no newer release, Chinese", [&] { publish("0.1.9", "/pkg", signature); }, "zh-CN", "当前已是最新版本。",
       false},
      {"manifest missing", [&] { manifest = "{"; }, "en", "Update manifest unavailable.", false},
      {"a flipped byte", [&] { served_package = flip_one_byte(new_version, 1000); }, "en",
       pkg_error + "signature verification failed", true},
      {"a flipped byte, Chinese", [&] { served_package = flip_one_byte(new_version, 1000); }, "zh-CN",
       "更新包校验失败：signature verification failed", true},
      {"signed by another key", [&] { publish("0.2.0", "/pkg", other_signature); }, "en",
       pkg_error + "signature key id ...", true},
      {"trusted comment changed",
       [&] { publish("0.2.0", "/pkg", with_trusted_comment(signature, "timestamp:1\tfile:evil")); }, "en",
       pkg_error + "trusted comment verification failed", true},
      {"package missing", [&] { publish("0.2.0", "/nothing-here", signature); }, "en",
       pkg_error + "Download request failed with status: 404", false},
      {"package redirected to plain http", [&] { publish("0.2.0", "/pkg-to-http", signature); }, "en",
       pkg_error + "only https is allowed: ...", false},
      // Signed with the release key, but not for this release: an older
      // version served again, another platform's package, or a signature
      // that names no release at all.
      {"signed for an older version", [&] { serve_signed(new_version, "morvanith 0.1.0 linux-x86_64"); }, "en",
       pkg_error + "the package is signed for \"morvanith 0.1.0 linux-x86_64\", not for \"" + kSignedAs + "\"",
       true},
      {"signed for a newer version than announced",
       [&] { serve_signed(new_version, "morvanith 9.9.9 linux-x86_64"); }, "en",
       pkg_error + "the package is signed for \"morvanith 9.9.9 linux-x86_64\", not for \"" + kSignedAs + "\"",
       true},
      {"another platform's old package announced as a far newer release",
       [&] { publish("9.9.9", "/pkg", sign(new_version, "morvanith 0.1.0 windows-x86_64")); }, "en",
       pkg_error +
           "the package is signed for \"morvanith 0.1.0 windows-x86_64\", not for \"morvanith 9.9.9 linux-x86_64\"",
       true},
      {"signed for another platform", [&] { serve_signed(new_version, "morvanith 0.2.0 windows-x86_64"); }, "en",
       pkg_error + "the package is signed for \"morvanith 0.2.0 windows-x86_64\", not for \"" + kSignedAs + "\"",
       true},
      {"signed with the tool's default comment",
       [&] { serve_signed(new_version, "timestamp:1767225600\tfile:morvanith"); }, "en",
       pkg_error + "the package is signed for \"timestamp:1767225600\tfile:morvanith\", not for \"" + kSignedAs +
           "\"",
       true},
      {"signed for a longer name", [&] { serve_signed(new_version, std::string(kSignedAs) + " beta"); }, "en",
       pkg_error + "the package is signed for ...", true},
      // Signed for this release, but nothing this machine runs.
      {"a script, not an executable", [&] { serve_signed("#!/bin/sh\necho morvanith-0.2.0\n"); }, "en",
       pkg_error + "the package is not an ELF executable", true},
      {"an executable for another processor",
       [&] { serve_signed(with_byte(new_version, offsetof(Elf64_Ehdr, e_machine), EM_AARCH64)); }, "en",
       pkg_error + "the package is an executable for another machine", true},
      {"a 32-bit executable", [&] { serve_signed(with_byte(new_version, EI_CLASS, ELFCLASS32)); }, "en",
       pkg_error + "the package is an executable for another machine", true},
      {"the other byte order", [&] { serve_signed(with_byte(new_version, EI_DATA, ELFDATA2MSB)); }, "en",
       pkg_error + "the package is an executable for another machine", true},
      {"an object file, not a program", [&] { serve_signed(with_byte(new_version, offsetof(Elf64_Ehdr, e_type), ET_REL)); },
       "en", pkg_error + "the package is not an ELF executable", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    served_package = new_version;
    publish("0.2.0", "/pkg", signature);
    c.arrange();
    // The lock lives only to the end of this statement, so it is free again when the installation
    // needs the state.
    state->lock()->settings.language = c.language;
    host.clear_emitted();
    // The real installer is used, so a package that slipped through would show in the file and
    // folder checks below.
    platform::ExeReplaceInstaller installer(host, target);

    Status done = install_app_update(app, *state, installer, env());

    ASSERT_FALSE(done);
    if (c.error.ends_with("...")) {
      // Cuts off the three dots and tests for a prefix: rfind with position 0 can match only at
      // the very start.
      EXPECT_EQ(done.error().rfind(c.error.substr(0, c.error.size() - 3), 0), 0u) << done.error();
    } else {
      EXPECT_EQ(done.error(), c.error);
    }
    auto events = progress();
    EXPECT_EQ(!events.empty() && events.back().phase == "installing", c.reaches_installing);
    for (const auto& e : host.emitted()) EXPECT_EQ(e.event, "updater-progress");
    EXPECT_EQ(test::read_file(target), old_version);
    EXPECT_EQ(files_in(dir / "bin"), std::vector<std::string>{"morvanith"});
    EXPECT_EQ(host.restarts, 0);
    // Nothing of the check is stored by an installation.
    auto st = state->lock();
    // st holds the lock to the end of this round, so these checks come last, after everything else
    // that may want the state.
    EXPECT_FALSE(st->update_info);
    EXPECT_FALSE(st->update_checked_at);
  }
  EXPECT_EQ(plain_hits.load(), 0);
}

TEST_F(UpdateInstall, BadConfiguredKeyFailsWithItsOwnText) {
  RecordingInstaller installer;
  auto e = env();
  // The error comes without the "Package verification failed" lead and without a single event, so
  // the key is refused before any download starts.
  e.config.public_key = "@@";
  Status done = install_app_update(app, *state, installer, e);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "invalid public key: not base64");
  EXPECT_TRUE(host.emitted().empty());
}

TEST_F(UpdateInstall, InstallerFailureIsAVerificationFailure) {
  // The folder of the executable is gone: nothing can be written beside it.
  platform::ExeReplaceInstaller installer(host, dir / "gone" / "morvanith");
  Status done = install_app_update(app, *state, installer, env());
  ASSERT_FALSE(done);
  // Only the start is compared, because the path that follows is different in each run. Error 2 is
  // ENOENT, the missing folder.
  EXPECT_EQ(done.error().rfind("Package verification failed: cannot write the new executable beside ", 0), 0u)
      << done.error();
  EXPECT_NE(done.error().find("(os error 2)"), std::string::npos) << done.error();
  EXPECT_EQ(host.restarts, 0);
}

// Quitting while a package downloads: the transfer ends at once, so the
// runtime's workers, and with them the program, stop without waiting for
// the network; nothing is installed.
TEST_F(UpdateInstall, QuitEndsARunningDownloadAtOnce) {
  publish("0.2.0", "/pkg-trickle", signature);
  // Kept in a variable so that cancel() below reaches the very client the download runs on.
  const UpdaterEnv e = env();
  RecordingInstaller installer;
  std::promise<Status> result;
  Runtime runtime(2);
  // The task refers to locals by reference. They are declared before the runtime, so they are
  // destroyed after it.
  runtime.spawn([&] { result.set_value(install_app_update(app, *state, installer, e)); });
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (progress().empty() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(progress().empty()) << "the download never started";

  // What the program does once its main loop has ended.
  const auto quit = std::chrono::steady_clock::now();
  // Cancelling comes before stop(): the trickle would otherwise go on for up to 30 s, far beyond
  // the 3 s allowed below, with the worker still busy on it.
  e.http->cancel();
  runtime.stop();
  const auto took = std::chrono::steady_clock::now() - quit;
  std::printf("[ measured ] quit during a download took %.3f s\n", std::chrono::duration<double>(took).count());
  EXPECT_LT(took, 3s) << "the quit waited for the download";

  auto done = result.get_future();
  // With no time to wait, this shows that stop() returned only after the task had finished, and
  // get() cannot block.
  ASSERT_EQ(done.wait_for(0s), std::future_status::ready);
  Status got = done.get();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Package verification failed: the transfer was cancelled");
  EXPECT_TRUE(installer.packages.empty());
  EXPECT_EQ(progress().back().phase, "downloading");

  // Whatever starts after the quit fails before it reaches the network.
  Status later = install_app_update(app, *state, installer, e);
  ASSERT_FALSE(later);
  // The client stays cancelled, so the new attempt already fails on the manifest. That is why the
  // text speaks of the check and not of the package.
  EXPECT_EQ(later.error(), "Update check failed: the transfer was cancelled");
}

// A server that keeps a download alive with a trickle of bytes never trips
// the stall limit; the overall limit ends it.
TEST_F(UpdateInstall, ADownloadThatNeverEndsRunsIntoItsOverallLimit) {
  publish("0.2.0", "/pkg-trickle", signature);
  UpdaterEnv e = env();
  // Well below the 30 s the server would keep sending, so the limit is what ends the transfer. The
  // error is compared as a prefix because the measured time follows it.
  e.config.package_request.total_timeout = 1500ms;
  RecordingInstaller installer;
  Status got = install_app_update(app, *state, installer, e);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().rfind("Package verification failed: timed out: Operation timed out after ", 0), 0u) << got.error();
  EXPECT_TRUE(installer.packages.empty());
}

TEST_F(UpdateInstall, OneInstallationAtATime) {
  publish("0.2.0", "/pkg-slow", signature);
  RecordingInstaller first_installer, second_installer;
  // Starts as a failure, so the check at the end cannot pass unless the thread has stored a real
  // result.
  Status first_result = make_error("not run");
  std::thread first([&] { first_result = install_app_update(app, *state, first_installer, env()); });
  {
    std::unique_lock<std::mutex> lock(gate_mutex);
    // Once the package has been requested, the first installation is surely under way. Starting
    // the second one earlier could let it win the race.
    ASSERT_TRUE(gate_cv.wait_for(lock, 5s, [&] { return slow_requested; }));
  }
  // Runs while the first is held at the server and must be refused at once, not queued behind it.
  Status second = install_app_update(app, *state, second_installer, env());
  {
    std::lock_guard<std::mutex> lock(gate_mutex);
    // Set under the mutex, so the handler cannot miss the change between testing the flag and
    // going to sleep.
    slow_released = true;
  }
  gate_cv.notify_all();
  // first_result is written by the other thread and may be read only after this.
  first.join();

  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "An update is already being installed.");
  EXPECT_TRUE(second_installer.packages.empty());
  EXPECT_TRUE(first_result) << first_result.error();
  EXPECT_EQ(first_installer.packages.size(), 1u);

  // Once the first is over, the next may run.
  publish("0.2.0", "/pkg", signature);
  // Uses the installer that was turned away before, showing that the refusal lasts only as long as
  // the first installation runs.
  EXPECT_TRUE(install_app_update(app, *state, second_installer, env()));
}

}  // namespace
}  // namespace mv
