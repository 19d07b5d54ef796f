// Answering media requests: which paths are served, ranges, status codes and
// headers.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/app_state.h"
#include "core/media/media_folder.h"
#include "core/media/media_request.h"
#include "platform/fake/fake_host.h"
#include "support/test_util.h"

namespace mv {
namespace {

using platform::SchemeRequest;
using platform::SchemeResponse;
using test::TempDir;
using test::write_file;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Twenty hex digits and an extension, the shape that an import gives to stored names.
const std::string kName = "0123456789abcdef0123.png";

SchemeRequest request(std::string method, std::string uri, std::optional<std::string> range = std::nullopt) {
  SchemeRequest r;
  r.method = std::move(method);
  r.uri = std::move(uri);
  // Set only when given, so a request without a range has no such header at all, which is not the
  // same as an empty one. The key is in lower case.
  if (range) r.headers["range"] = *range;
  return r;
}

class MediaRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media_ = tmp_.path() / "media";
    // A thousand bytes keep the range arithmetic easy to follow. They hold no PNG signature, so
    // the image/png in the answers can come only from the file name.
    write_file(media_ / "user" / kName, std::string(1000, 'p'));
  }
  TempDir tmp_;
  fs::path media_;
};

TEST_F(MediaRequestTest, ResolverServesOnlyPlainNamesInUser) {
  // Nearly all the names refused for their form really exist on disk, so a refusal shows the rule
  // at work and not just a missing file.
  write_file(media_ / "user/x.png", "x");
  write_file(media_ / "user/X.JPEG", "x");
  write_file(media_ / "user/.hidden", "x");
  write_file(media_ / "user/x.tmp", "x");
  write_file(media_ / "user/x.part", "x");
  write_file(media_ / "settings.json", "{}");
  write_file(tmp_.path() / "outside.png", "secret");
  fs::create_directories(media_ / "user/sub");
#ifndef _WIN32
  // The link has an acceptable name and a readable target, so a check that follows links would
  // serve a file from outside the folder.
  fs::create_symlink(tmp_.path() / "outside.png", media_ / "user/link.png");  // Wine makes no links
#endif

  // An encoded slash separates like a plain one, in either case of its hex digits. Doubled,
  // leading, trailing and missing first slashes make no difference, and neither does a "." after
  // "user".
  const std::pair<const char*, const char*> served[] = {
      {"/user%2F0123456789abcdef0123.png", "0123456789abcdef0123.png"},
      {"/user%2f0123456789abcdef0123.png", "0123456789abcdef0123.png"},
      {"/user/x.png", "x.png"},
      {"user/x.png", "x.png"},
      {"/user/x.png/", "x.png"},
      {"//user//x.png", "x.png"},
      {"/user/./x.png", "x.png"},
      {"/user/X.JPEG", "X.JPEG"},
  };
  for (const auto& [path, name] : served) {
    // Compares the paths as written, so the result must be the plain folder, "user" and name, with
    // no leftover "." or extra slash.
    EXPECT_EQ(resolve_user_media_path(media_, path), media_ / "user" / name) << path;
  }
  // Parent steps are refused plain or encoded, as are backslashes, names outside ASCII, encoded
  // NULs and incomplete escapes. The "user" part must come first and in lower case: a leading "."
  // is refused although one after "user" is accepted.
  const char* refused[] = {
      "/user/../settings.json", "/user/..%2Fsettings.json", "/user%2F..%2F..%2Foutside.png",
      "/%2E%2E/outside.png",    "/user/a/b.png",            "/media/user/x.png",
      "/./user/x.png",          "/USER/x.png",              "/user",
      "/user/",                 "/user/.hidden",            "/user/x.tmp",
      "/user/x.part",           "/user/a%5Cb.png",          "/user\\x.png",
      "/user/%E4%BD%A0.png",    "/user/x%00.png",           "/user/x.png%",
      "/user/x.png%2",          "/user/x%zz.png",           "/user/%FF.png",
      "/user/missing.png",      "/user/sub",                "/user/link.png",
      "/etc/passwd",            "",                          "/",
  };
  for (const char* path : refused) EXPECT_EQ(resolve_user_media_path(media_, path), std::nullopt) << path;
  // Without this rule an empty folder would make the result a relative path, looked up from the
  // current directory.
  EXPECT_EQ(resolve_user_media_path(fs::path(), "/user/x.png"), std::nullopt) << "no media folder";
}

#ifndef _WIN32
TEST_F(MediaRequestTest, ResolverRefusesALinkedUserFolder) {
  TempDir other;
  write_file(other / "user/x.png", "elsewhere");
  fs::create_directories(other / "media");
  // Here x.png is a regular file and only the folder above it is a link, so looking at the last
  // part of the path alone would let it through.
  fs::create_directory_symlink(other / "user", other / "media/user");
  EXPECT_EQ(resolve_user_media_path(other / "media", "/user/x.png"), std::nullopt);
}

#endif

// Both ends are inclusive, and an end past the file is cut to 999. A suffix counts from the back:
// "-100" gives 1000 - 100 = 900 to 999, and "-5000" gives the whole file. Of a list only the first
// range is used, and what follows the comma is not checked.
TEST(MediaRange, OnAThousandByteFile) {
  // The largest 64-bit number is a valid end and is cut to 999; one more overflows and voids the
  // range. A start of 1000 is already past the last byte. Spaces may surround a range but not
  // split it, a plus sign is refused, and the unit must be "bytes" in lower case.
  struct Case {
    const char* value;
    std::optional<ByteRange> expected;
  } cases[] = {
      {"bytes=0-99", ByteRange{0, 99}},
      {"bytes=900-5000", ByteRange{900, 999}},
      {"bytes=-100", ByteRange{900, 999}},
      {"bytes=-5000", ByteRange{0, 999}},
      {"bytes=990-", ByteRange{990, 999}},
      {"bytes=0-1,5-6", ByteRange{0, 1}},
      {"  bytes= 5-5 ,x", ByteRange{5, 5}},
      {"bytes=999-999", ByteRange{999, 999}},
      {"bytes=0-18446744073709551615", ByteRange{0, 999}},
      {"bytes=1000-", std::nullopt},
      {"bytes=5-2", std::nullopt},
      {"bytes=-0", std::nullopt},
      {"bytes=abc", std::nullopt},
      {"bytes=-", std::nullopt},
      {"bytes=0-1x", std::nullopt},
      {"bytes=+5-", std::nullopt},
      {"bytes=5 -6", std::nullopt},
      {"items=0-5", std::nullopt},
      {"Bytes=0-5", std::nullopt},
      {"bytes=0-18446744073709551616", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_range_header(c.value, 1000), c.expected) << c.value;
  EXPECT_EQ(parse_range_header("bytes=0-", 0), std::nullopt) << "an empty file has no ranges";
}

TEST_F(MediaRequestTest, RangeAnswersNameTheFileRange) {
  SchemeResponse r = handle_media_request(media_, request("GET", "mvmedia://localhost/user%2F" + kName, "bytes=900-5000"));
  EXPECT_EQ(r.status, 206);
  // Compares the whole list, so the order of the headers is part of what is checked, not just
  // their values.
  EXPECT_EQ(r.headers, (Headers{{"content-type", "image/png"},
                                {"accept-ranges", "bytes"},
                                {"content-range", "bytes 900-999/1000"},
                                {"content-length", "100"},
                                {"access-control-allow-origin", "*"},
                                {"cache-control", "public, max-age=31536000, immutable"},
                                {"content-security-policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox"},
                                {"x-content-type-options", "nosniff"}}));
  ASSERT_TRUE(r.file.has_value());
  EXPECT_EQ(*r.file, media_ / "user" / kName);
  // The answer names a part of the file instead of carrying its bytes. The length is 999 - 900 + 1
  // = 100, the same number as in content-length.
  EXPECT_EQ(r.file_offset, 900u);
  EXPECT_EQ(r.file_length, 100u);
  EXPECT_TRUE(r.body.empty());

  // HEAD must match GET in status and headers, so content-length still says 100 although there is
  // neither a file nor a body to send.
  SchemeResponse head = handle_media_request(media_, request("HEAD", "/user/" + kName, "bytes=900-5000"));
  EXPECT_EQ(head.status, 206);
  EXPECT_EQ(head.headers, r.headers);
  EXPECT_FALSE(head.file.has_value());
  EXPECT_TRUE(head.body.empty());
}

TEST_F(MediaRequestTest, WholeFileAnswers) {
  // The query is dropped before the file is looked up. With no range the status is 200 and
  // content-range is absent, while accept-ranges still says that ranges may be asked for.
  SchemeResponse r = handle_media_request(media_, request("GET", "/user/" + kName + "?v=2"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers, (Headers{{"content-type", "image/png"},
                                {"accept-ranges", "bytes"},
                                {"content-length", "1000"},
                                {"access-control-allow-origin", "*"},
                                {"cache-control", "public, max-age=31536000, immutable"},
                                {"content-security-policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox"},
                                {"x-content-type-options", "nosniff"}}));
  ASSERT_TRUE(r.file.has_value());
  EXPECT_EQ(r.file_offset, 0u);
  EXPECT_EQ(r.file_length, 1000u);

  SchemeResponse head = handle_media_request(media_, request("HEAD", "/user/" + kName));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.headers, r.headers);
  EXPECT_FALSE(head.file.has_value());

  // A range value holding a byte outside visible ASCII counts as no range.
  SchemeResponse odd = handle_media_request(media_, request("GET", "/user/" + kName, "bytes=0-1\x80"));
  // Such a value is ignored and gives the whole file. A readable but unusable one, such as
  // "items=0-5", gives 416 instead.
  EXPECT_EQ(odd.status, 200);
}

TEST_F(MediaRequestTest, RefusalsAndEmptyFiles) {
  write_file(media_ / "user/empty.webm", "");
  // Refusals carry this header too, but no content type, length or caching headers.
  const Headers cors_only{{"access-control-allow-origin", "*"}};
  struct Case {
    SchemeRequest req;
    int status;
    Headers headers;
  } cases[] = {
      {request("GET", "/user/" + kName, "bytes=1000-"), 416,
       {{"content-range", "bytes */1000"}, {"access-control-allow-origin", "*"}}},
      {request("GET", "/user/" + kName, "items=0-5"), 416,
       {{"content-range", "bytes */1000"}, {"access-control-allow-origin", "*"}}},
      {request("GET", "/user/empty.webm", "bytes=0-"), 416,
       {{"content-range", "bytes */0"}, {"access-control-allow-origin", "*"}}},
      {request("POST", "/user/" + kName), 405, cors_only},
      {request("DELETE", "/user/" + kName), 405, cors_only},
      {request("get", "/user/" + kName), 405, cors_only},
      {request("GET", "/user/../settings.json"), 404, cors_only},
      {request("GET", "/user/missing.png"), 404, cors_only},
      {request("OPTIONS", "/user/../settings.json"), 204,
       {{"access-control-allow-origin", "*"},
        {"access-control-allow-methods", "GET, HEAD, OPTIONS"},
        {"access-control-allow-headers", "Range, Content-Type"}}},
  };
  for (const Case& c : cases) {
    SchemeResponse r = handle_media_request(media_, c.req);
    EXPECT_EQ(r.status, c.status) << c.req.method << " " << c.req.uri;
    EXPECT_EQ(r.headers, c.headers) << c.req.method << " " << c.req.uri;
    // None of these answers may carry a body or name a file.
    EXPECT_TRUE(r.body.empty() && !r.file) << c.req.method << " " << c.req.uri;
  }

  SchemeResponse empty = handle_media_request(media_, request("GET", "/user/empty.webm"));
  EXPECT_EQ(empty.status, 200);
  // The third place is content-length, after the content type and accept-ranges; the order is the
  // one pinned for whole files above.
  EXPECT_EQ(empty.headers[2], (std::pair<std::string, std::string>{"content-length", "0"}));
  // An empty file is a success with nothing to send, so no file is named. Asking for "bytes=0-" of
  // the same file is a 416, since it has no first byte.
  EXPECT_FALSE(empty.file.has_value());
}

TEST(MediaContentType, ByExtension) {
  // Only the last extension counts and its case does not, so "a.png.txt" is not a picture. Unknown
  // or missing extensions get the general binary type.
  const std::pair<const char*, const char*> cases[] = {
      {"a.png", "image/png"},        {"a.jpg", "image/jpeg"},      {"X.JPEG", "image/jpeg"},
      {"a.webp", "image/webp"},      {"a.gif", "image/gif"},       {"a.svg", "image/svg+xml"},
      {"a.mp4", "video/mp4"},        {"a.m4v", "video/mp4"},       {"a.webm", "video/webm"},
      {"a.MOV", "video/quicktime"},  {"clip", "application/octet-stream"},
      {"a.png.txt", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(media_content_type(name), type) << name;
}

TEST(MediaRequestPath, FromTheAddress) {
  // Query and fragment are cut off, but %2F stays encoded, because decoding is left to the
  // resolver. An address with a host and no path gives an empty path. One that starts with a slash
  // is taken as a path, even with "://" further in.
  const std::pair<SchemeRequest, const char*> cases[] = {
      {request("GET", "mvmedia://localhost/user%2Fx.png?v=2#f"), "/user%2Fx.png"},
      {request("GET", "mvmedia://localhost?x"), ""},
      {request("GET", "/user%2Fx.png?v=2"), "/user%2Fx.png"},
      {request("GET", "/a://b/c"), "/a://b/c"},
  };
  for (const auto& [req, path] : cases) EXPECT_EQ(media_request_path(req), path) << req.uri;
  SchemeRequest only_path;
  // With no address set, the path field is used instead.
  only_path.path = "/user/x.png";
  EXPECT_EQ(media_request_path(only_path), "/user/x.png");
}

TEST(MediaSchemeHandler, ServesFromTheStateFolderOrTheHostFolder) {
  TempDir tmp;
  write_file(tmp / "host/media/user/a.png", "host");
  write_file(tmp / "state/media/user/a.png", "state");
  platform::FakeHost host;
  host.data_dir = tmp / "host";
  // No state is managed yet, so the folder comes from the host's data directory.
  EXPECT_EQ(media_folder_for_request(host), tmp / "host/media");

  // Made before the state exists and used again after it does. The second answer is right only if
  // the folder is looked up for each request and not fixed here.
  const platform::SchemeHandler handler = media_scheme_handler(host);
  int answers = 0;
  SchemeResponse last;
  handler(request("GET", "mvmedia://localhost/user%2Fa.png"), [&](SchemeResponse r) {
    ++answers;
    last = std::move(r);
  });
  // Checked straight after the call without waiting: the answer must arrive before the handler
  // returns, and exactly once.
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(last.status, 200);
  EXPECT_EQ(last.file, tmp / "host/media/user/a.png");

  AppState state;
  state.data_dir = tmp / "state";
  // From here on the managed state's data directory takes precedence over the host's, which still
  // holds a file of the same name.
  host.state().manage(std::make_shared<SharedAppState>(std::move(state)));
  EXPECT_EQ(media_folder_for_request(host), tmp / "state/media");
  handler(request("GET", "mvmedia://localhost/user%2Fa.png"), [&](SchemeResponse r) { last = std::move(r); });
  EXPECT_EQ(last.file, tmp / "state/media/user/a.png");
}

}  // namespace
}  // namespace mv
