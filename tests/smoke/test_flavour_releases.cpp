// The one difference of the program's test flavour (morvanith_test_flavour,
// built with the tests and never shipped): its releases come from the
// desktop test's loopback server instead of the built-in addresses. The
// program itself has no such switch; this file is compiled into the test
// flavour only.
//
//   MV_TEST_RELEASE_MANIFEST  the manifest's HTTPS address
//   MV_TEST_RELEASE_KEY       the signing key (base64 of a minisign .pub file)
//   MV_TEST_RELEASE_CA        the PEM certificate authority the server's
//                             certificate comes from (trusted instead of the
//                             system's store)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/shell.h"
#include "platform/linux/http_child.h"

void use_test_release_server(mv::ShellPlatform& platform) {
  const char* manifest = std::getenv("MV_TEST_RELEASE_MANIFEST");
  const char* key = std::getenv("MV_TEST_RELEASE_KEY");
  const char* ca = std::getenv("MV_TEST_RELEASE_CA");
  if (!manifest || !key || !ca) {
    std::fprintf(stderr, "[Morvanith test flavour] MV_TEST_RELEASE_MANIFEST, _KEY and _CA must be set\n");
    std::exit(2);
  }
  mv::UpdaterConfig config = mv::embedded_updater_config();
  config.endpoints = {manifest};
  config.public_key = key;
  platform.updater_config = config;
  mv::platform::ChildHttpClient::Options options;
  options.ca_file = ca;
  platform.http = std::make_shared<mv::platform::ChildHttpClient>(std::move(options));
}
