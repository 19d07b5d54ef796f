// One version: the program's (generated from the build's project version)
// is the one the page's package declares.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/app_version.h"
#include "core/base/json_read.h"
#include "support/test_util.h"

namespace mv {
namespace {

TEST(AppVersion, ThePagesPackageCarriesTheProgramsVersion) {
  const std::string text = test::read_file(std::filesystem::path(MV_WEB_DIR) / "package.json");
  auto parsed = json::parse_strict(text);
  ASSERT_TRUE(parsed) << parsed.error();
  const json::Value* version = parsed->find("version");
  ASSERT_NE(version, nullptr) << "web/package.json has no version";
  ASSERT_TRUE(version->is_string());
  EXPECT_EQ(version->as_string(), version_to_string(kAppVersion))
      << "web/package.json and the version in the top CMakeLists.txt differ";
  EXPECT_TRUE(kAppVersion.pre.empty() && kAppVersion.build.empty());
}

}  // namespace
}  // namespace mv
