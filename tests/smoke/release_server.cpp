// mv_release_server: a release host for the desktop test of the update card,
// on loopback HTTPS with a certificate authority and a signing key of its own
// (the updater tests' server and minisign signing).
//
//   mv_release_server FOLDER VERSION
//
// FOLDER/package is the release package. The server signs it (trusted
// comment "morvanith VERSION linux-x86_64", as releases are signed), serves
//   /latest.json  the manifest of VERSION with this machine's package
//   /morvanith    the package, paced over about two seconds so its progress
//                 can be watched
//   /slow.json    a manifest whose head comes but whose body never does
//   /stalled.json the manifest of VERSION whose package (/stalled) sends its
//                 first piece and then nothing
// and prints one JSON line: {"manifest", "slow_manifest", "stalled_manifest",
// "public_key", "ca_file"}. It serves until its standard input closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "linux/update_test_support.h"

namespace {

using namespace mv::test;

// The download lasts about five seconds: longer than one walk of the page's
// accessibility tree, so the test sees it under way.
constexpr std::size_t kPieces = 50;
constexpr auto kPause = std::chrono::milliseconds(100);

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mv_release_server FOLDER VERSION\n");
    return 2;
  }
  const fs::path folder = argv[1];
  const std::string version = argv[2];
  const std::string package = read_file(folder / "package");
  if (package.empty()) {
    std::fprintf(stderr, "mv_release_server: %s/package is missing or empty\n", folder.c_str());
    return 2;
  }

  TestCertificate cert(folder / "ca.pem");
  const MinisignKey key = make_minisign_key(folder, "release");
  SignOptions sign;
  sign.trusted_comment = "morvanith " + version + " linux-x86_64";
  const std::string signature = minisign_sign(key, folder / "package", sign);
  if (signature.empty()) return 1;

  HttpsTestServer server(cert);
  std::string manifest;
  server.server().Get("/latest.json", [&manifest](const httplib::Request&, httplib::Response& res) {
    std::fprintf(stderr, "mv_release_server: manifest\n");
    res.set_content(manifest, "application/json");
  });
  server.server().Get("/morvanith", [&package, &server](const httplib::Request&, httplib::Response& res) {
    std::fprintf(stderr, "mv_release_server: package\n");
    const std::size_t piece = package.size() / kPieces + 1;
    res.set_content_provider(package.size(), "application/octet-stream",
                             [&package, &server, piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (server.stopping()) return false;
                               std::this_thread::sleep_for(kPause);
                               const std::size_t n = std::min(piece, package.size() - offset);
                               return sink.write(package.data() + offset, n);
                             });
  });
  // Announces a body and then sends nothing of it until the server stops.
  auto stall_after = [&server](const std::string& first) {
    return [&server, first](const httplib::Request&, httplib::Response& res) {
      std::fprintf(stderr, "mv_release_server: stalling\n");
      res.set_content_provider(first.size() + 1, "application/octet-stream",
                               [&server, first](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0 && !first.empty()) return sink.write(first.data(), first.size());
                                 slow_answer(server, std::chrono::milliseconds(200));
                                 return !server.stopping();
                               });
    };
  };
  server.server().Get("/slow.json", stall_after(""));
  server.server().Get("/stalled", stall_after(package.substr(0, package.size() / kPieces + 1)));
  std::string stalled_manifest;
  server.server().Get("/stalled.json", [&stalled_manifest](const httplib::Request&, httplib::Response& res) {
    res.set_content(stalled_manifest, "application/json");
  });
  server.start();
  if (server.port() <= 0) return 1;
  manifest = manifest_json(version, server.url("/morvanith"), signature);
  stalled_manifest = manifest_json(version, server.url("/stalled"), signature);

  const nlohmann::json ready = {{"manifest", server.url("/latest.json")},
                                {"slow_manifest", server.url("/slow.json")},
                                {"stalled_manifest", server.url("/stalled.json")},
                                {"public_key", key.config_text()},
                                {"ca_file", cert.pem_path().string()}};
  std::cout << ready.dump() << std::endl;

  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}
