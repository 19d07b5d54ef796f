// The updater: release checks (automatic, on demand and from the
// notification area) and the verified installation of a newer release.
//
// A check fetches the release manifest from the built-in endpoints in order
// and compares its version with the running one. A failed check becomes a
// short hint in the user's language inside the result, never an error.
// Only the automatic check is throttled, and only its successes are kept.
//
// An installation (commands/commands_update.h) downloads the package
// (reporting progress to every window), checks its minisign signature against
// the built-in key before a byte of it is written, saves the scheduler state
// and hands the package to the platform's installer.
//
// Network work blocks the calling thread: these run as tasks on the
// asynchronous runtime, never on the main thread and never under the
// AppState lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/base/result.h"
#include "core/base/version.h"
#include "core/ports/http.h"
#include "core/records/update_info.h"
#include "core/runtime.h"
#include "core/updater/minisign.h"
#include "core/updater/release_manifest.h"
#include "core/updater/update_progress.h"

namespace mv {

struct UpdaterConfig {
  Version current_version;
  std::vector<std::string> endpoints;  // https only, tried in order
  std::string public_key;              // base64 of a minisign public-key file
  std::string platform;                // the manifest's key for this machine
  platform::HttpGetOptions manifest_request;
  platform::HttpGetOptions package_request;
  std::uint64_t max_manifest_bytes = 0;
  std::uint64_t max_package_bytes = 0;
};

// The built-in configuration (core/updater/update_config.h) with the program's
// timeouts and size limits.
UpdaterConfig embedded_updater_config();

// What the updater works with. The program uses program_updater_env() with
// its HTTPS client; tests hand in a loopback server's address, a throw-away
// key, their own certificate authority and a fake clock.
struct UpdaterEnv {
  UpdaterConfig config;
  std::shared_ptr<platform::HttpClient> http;
  std::function<std::int64_t()> now;  // Unix seconds
};

// The built-in configuration, the given client and the wall clock.
UpdaterEnv program_updater_env(std::shared_ptr<platform::HttpClient> http);

// The self-update component, set up from a configuration.
class Updater {
 public:
  // The newer release with this machine's package, nothing when the running
  // version is the newest, or the error of the last endpoint tried.
  Result<std::optional<ReleaseManifest>> check() const;

  // The package's bytes; `on_progress` hears a "downloading" event per piece.
  Result<std::string> download(const ReleasePackage& package,
                               const std::function<void(const UpdateProgressEvent&)>& on_progress) const;

  Status verify(std::string_view bytes, const ReleasePackage& package) const;

 private:
  friend Result<Updater> build_updater(const UpdaterEnv& env);
  Result<ReleaseManifest> fetch_manifest(const std::string& url) const;

  UpdaterConfig config_;
  std::shared_ptr<platform::HttpClient> http_;
  MinisignPublicKey key_;
};

// Fails with a text when the configuration cannot serve: a key that does not
// read, no endpoint, an endpoint that is not https.
Result<Updater> build_updater(const UpdaterEnv& env);

// The hint shown for a failed check: "Update manifest unavailable.",
// "Update server timed out." or "Update check failed: " and the text, in
// English exactly when the language is "en".
std::string friendly_update_error(std::string_view error, std::string_view language);

// One check. Never fails: a failure is the result's `error_hint`.
UpdateCheckInfo run_update_check(const std::string& language, const UpdaterEnv& env);

// The automatic check without its delay: skipped when automatic checks are
// off, while another automatic check runs, within 60 s of the last attempt
// or within 600 s of the last success; stores and announces successes only.
void auto_update_check_task(const App& app, const UpdaterEnv& env);

// Runs auto_update_check_task after the delay on the runtime; returns at once.
void schedule_update_check(const App& app, Runtime& runtime, std::uint64_t delay_ms, const UpdaterEnv& env);

// The body of the command "check_app_update": checks, stores the result
// (a failed one too), emits "state-changed" and returns it.
UpdateCheckInfo check_app_update(const App& app, SharedAppState& state, const UpdaterEnv& env);

// The notification area's check: 260 ms later emits "navigate-to-updater",
// then checks, stores the result and emits "state-changed". Returns at once.
void run_update_check_flow(const App& app, Runtime& runtime, const UpdaterEnv& env);

// Sends "updater-progress" with the event to every window; failures ignored.
void emit_update_progress(const App& app, const UpdateProgressEvent& event);

}  // namespace mv
