/*
 * Checks the release manifests for a newer version, records the outcome in the shared application
 * state, and downloads and verifies packages. A check builds a fresh Updater from the environment,
 * tries the endpoints in order and folds a failure into the result's error hint. The automatic
 * check is throttled and drops failures, while the command and the delayed flow store every
 * result. All three copy the language out under the state lock, let go of it for the network work
 * and take it again to store the outcome.
 */
#include "core/updater/updater.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "core/base/clock.h"
#include "core/base/semver.h"
#include "core/ports/events.h"
#include "core/records/settings.h"
#include "core/updater/update_config.h"

namespace mv {

namespace {

constexpr std::int64_t kMinSecsSinceAttempt = 60;
constexpr std::int64_t kMinSecsSinceSuccess = 600;
constexpr std::chrono::milliseconds kFlowDelay{260};

bool is_2xx(long status) { return status >= 200 && status < 300; }

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  // The cast keeps std::tolower defined for bytes above 127, such as those of UTF-8 text.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Stores a finished check the way the command and the notification area do:
// every result, the failed ones too; "state-changed" after the lock is gone.
void store_check_result(const App& app, SharedAppState& state, const UpdateCheckInfo& info,
                        const UpdaterEnv& env) {
  {
    auto st = state.lock();
    const std::int64_t now = env.now();
    // The automatic check's throttle reads both stamps, so a failed check stored here holds it
    // back for 60 seconds and a successful one for 600.
    st->update_checked_at = now;
    if (!info.error_hint) st->update_checked_ok_at = now;
    st->update_info = info;
  }
  (void)emit_app_event(*app.host, "state-changed");
}

}  // namespace

// ---- configuration -----------------------------------------------------------

UpdaterConfig embedded_updater_config() {
  UpdaterConfig c;
  c.current_version = kAppVersion;
  c.endpoints.assign(kUpdateEndpoints.begin(), kUpdateEndpoints.end());
  c.public_key = std::string(kUpdatePublicKey);
  c.platform = std::string(kUpdatePlatform);
  c.manifest_request.connect_timeout = std::chrono::seconds(10);
  c.manifest_request.total_timeout = std::chrono::seconds(30);
  c.manifest_request.stall_timeout = std::chrono::seconds(20);
  // A package may take minutes on a slow line; only a stalled one is given up.
  c.package_request.connect_timeout = std::chrono::seconds(15);
  c.package_request.total_timeout = std::chrono::milliseconds(0);
  c.package_request.stall_timeout = std::chrono::seconds(60);
  // The limits are 1 MiB for a manifest and 512 MiB (536,870,912 bytes) for a package.
  c.max_manifest_bytes = 1u << 20;
  c.max_package_bytes = std::uint64_t{512} << 20;
  return c;
}

UpdaterEnv program_updater_env(std::shared_ptr<platform::HttpClient> http) {
  return UpdaterEnv{embedded_updater_config(), std::move(http), unix_now};
}

// Copies everything the Updater needs, so it does not depend on `env` afterwards. A single
// endpoint that is not https fails the whole build instead of being passed over.
Result<Updater> build_updater(const UpdaterEnv& env) {
  if (!env.http) return make_error("the updater has no HTTP client");
  if (env.config.endpoints.empty()) return make_error("no update endpoint is configured");
  for (const auto& e : env.config.endpoints) {
    // A search from position 0 can match only at the very start, so this is a case-sensitive
    // prefix test.
    if (e.rfind("https://", 0) != 0) return make_error("update endpoint is not https: " + e);
  }
  auto key = parse_minisign_public_key_base64(env.config.public_key);
  if (!key) return make_error(key.error());
  Updater u;
  u.config_ = env.config;
  u.http_ = env.http;
  u.key_ = *key;
  return u;
}

// ---- the component -------------------------------------------------------------

Result<ReleaseManifest> Updater::fetch_manifest(const std::string& url) const {
  std::string body;
  // Holds the callbacks' own reason for giving up a transfer. It is looked at before the client's
  // status, so the caller gets this text rather than a general one about a broken-off request.
  std::optional<std::string> refused;
  const std::uint64_t limit = config_.max_manifest_bytes;
  auto too_large = [&] { return "the release manifest is larger than " + std::to_string(limit) + " bytes"; };
  Status got = http_->get(
      url, config_.manifest_request,
      [&](const platform::HttpHead& head) {
        if (!is_2xx(head.status)) {
          refused = "release manifest request failed with status: " + std::to_string(head.status);
          return false;
        }
        if (head.content_length && *head.content_length > limit) {
          refused = too_large();
          return false;
        }
        return true;
      },
      [&](std::string_view chunk) {
        // Counts what really arrives, which also covers a reply that announced no length. Exactly
        // `limit` bytes still pass.
        if (body.size() + chunk.size() > limit) {
          refused = too_large();
          return false;
        }
        body.append(chunk);
        return true;
      });
  if (refused) return make_error(*refused);
  if (!got) return make_error(got.error());
  return parse_release_manifest(body, config_.platform);
}

// The first readable manifest that is not newer ends the search, and later endpoints are not
// asked. Only a failed fetch, or a newer release without a package for this machine, moves on to
// the next one.
Result<std::optional<ReleaseManifest>> Updater::check() const {
  std::string last_error;
  for (const auto& endpoint : config_.endpoints) {
    auto manifest = fetch_manifest(endpoint);
    if (!manifest) {
      last_error = manifest.error();
      continue;
    }
    // Comes before the package test, so a manifest without this machine's entry still counts as an
    // answer when its version is not newer. With 0.2.0 running, a manifest for 0.2.0 gives an
    // empty result, not an error.
    if (compare_versions(manifest->version, config_.current_version) <= 0) {
      return std::optional<ReleaseManifest>();
    }
    if (!manifest->package) {
      // friendly_update_error looks for "release" together with "valid", so this wording leads to
      // the "manifest unavailable" hint.
      last_error = "the release manifest is not valid: it has no package for " + config_.platform;
      continue;
    }
    return std::optional<ReleaseManifest>(std::move(manifest).value());
  }
  // build_updater refuses an empty endpoint list, so at least one round has set the text by now.
  return make_error(last_error);
}

// The bytes come back unverified, and the caller must pass them to verify() with the same package
// before using them. They are held in memory as a whole.
Result<std::string> Updater::download(const ReleasePackage& package,
                                      const std::function<void(const UpdateProgressEvent&)>& on_progress) const {
  std::string bytes;
  std::optional<std::uint64_t> total;
  std::optional<std::string> refused;
  const std::uint64_t limit = config_.max_package_bytes;
  auto too_large = [&] { return "the package is larger than " + std::to_string(limit) + " bytes"; };
  Status got = http_->get(
      package.url, config_.package_request,
      [&](const platform::HttpHead& head) {
        if (!is_2xx(head.status)) {
          refused = "Download request failed with status: " + std::to_string(head.status);
          return false;
        }
        total = head.content_length;
        if (total && *total > limit) {
          refused = too_large();
          return false;
        }
        // Follows the limit test, so an announced size cannot reserve more than the limit.
        if (total) bytes.reserve(static_cast<std::size_t>(*total));
        return true;
      },
      [&](std::string_view chunk) {
        if (bytes.size() + chunk.size() > limit) {
          refused = too_large();
          return false;
        }
        bytes.append(chunk);
        const std::uint64_t received = bytes.size();
        // Runs inside the transfer for each accepted piece. Without an announced length both the
        // total and the percentage stay empty.
        on_progress(UpdateProgressEvent{"downloading", received, total, progress_percent(received, total)});
        return true;
      });
  if (refused) return make_error(*refused);
  if (!got) return make_error(got.error());
  return bytes;
}

Status Updater::verify(std::string_view bytes, const ReleasePackage& package) const {
  return minisign_verify(key_, bytes, package.signature);
}

// ---- checks ------------------------------------------------------------------------

std::string friendly_update_error(std::string_view error, std::string_view language) {
  const bool en = language == "en";
  const std::string lower = lower_ascii(error);
  // The order of the tests matters, since the first match wins: a text with both "404" and
  // "connect" gets the manifest hint. A status of 500 from fetch_manifest matches no test and is
  // shown in full below.
  if (contains(lower, "404") || contains(lower, "not found") || (contains(lower, "release") && contains(lower, "valid"))) {
    return en ? "Update manifest unavailable." : "暂未获取到远端更新清单。";
  }
  if (contains(lower, "timed out") || contains(lower, "connect") || contains(lower, "dns")) {
    return en ? "Update server timed out." : "连接更新源超时。";
  }
  return (en ? "Update check failed: " : "检查更新失败：") + std::string(error);
}

UpdateCheckInfo run_update_check(const std::string& language, const UpdaterEnv& env) {
  UpdateCheckInfo info;
  info.current_version = version_to_string(env.config.current_version);
  info.checked_at = format_local(env.now(), "%H:%M:%S");

  auto updater = build_updater(env);
  if (!updater) {
    // A configuration error is passed on as it is, in English whatever the language.
    info.error_hint = updater.error();
    return info;
  }
  auto found = updater->check();
  if (!found) {
    info.error_hint = friendly_update_error(found.error(), language);
    return info;
  }
  // When nothing newer was found, only the running version and the time are filled in.
  if (const auto& release = *found) {
    info.update_available = true;
    info.latest_version = release->version_text;
    info.release_notes = release->notes;
    info.published_at = release->published_on;
  }
  return info;
}

void auto_update_check_task(const App& app, const UpdaterEnv& env) {
  AppStateHandle state = try_app_state(*app.host);
  if (!state) return;
  std::string language;
  {
    auto st = state->lock();
    const std::int64_t now = env.now();
    // Both comparisons are strict, so a check exactly 60 seconds after the last attempt may run,
    // provided the last success is at least 600 seconds old.
    const bool skip = !st->settings.auto_check_updates || st->update_check_running ||
                      (st->update_checked_ok_at && now - *st->update_checked_ok_at < kMinSecsSinceSuccess) ||
                      (st->update_checked_at && now - *st->update_checked_at < kMinSecsSinceAttempt);
    if (skip) return;
    // Set under the same lock as the test above, so two automatic tasks cannot both pass it.
    st->update_check_running = true;
    st->update_checked_at = now;
    language = st->settings.language;
  }

  UpdateCheckInfo info = run_update_check(language, env);

  auto st = state->lock();
  // The clock is read again because the request may have taken long; the waiting times count from
  // the end of the check.
  const std::int64_t now = env.now();
  st->update_check_running = false;
  st->update_checked_at = now;
  // A failed automatic check keeps the last good answer and says nothing.
  if (info.error_hint) return;
  st->update_checked_ok_at = now;
  st->update_info = std::move(info);
  // The lock must be gone before the event goes out, as in store_check_result.
  st.unlock();
  (void)emit_app_event(*app.host, "state-changed");
}

void schedule_update_check(const App& app, Runtime& runtime, std::uint64_t delay_ms, const UpdaterEnv& env) {
  // The job holds its own copies, because it may run after the caller's `app` and `env` are gone.
  auto job = [app, env] { auto_update_check_task(app, env); };
  if (delay_ms == 0) {
    runtime.spawn(std::move(job));
    return;
  }
  // Held where the timer's nanosecond clock cannot overflow (about 35 years).
  const std::uint64_t capped = std::min<std::uint64_t>(delay_ms, std::uint64_t{1} << 40);
  runtime.spawn_after(std::chrono::milliseconds(static_cast<std::int64_t>(capped)), std::move(job));
}

UpdateCheckInfo check_app_update(const App& app, SharedAppState& state, const UpdaterEnv& env) {
  std::string language;
  {
    auto st = state.lock();
    language = st->settings.language;
  }
  UpdateCheckInfo info = run_update_check(language, env);
  store_check_result(app, state, info, env);
  return info;
}

void run_update_check_flow(const App& app, Runtime& runtime, const UpdaterEnv& env) {
  runtime.spawn_after(kFlowDelay, [app, env] {
    (void)emit_app_event(*app.host, "navigate-to-updater");
    // Looked up only when the delay has passed. Without a state the navigation event has still
    // been sent, but no check follows.
    AppStateHandle state = try_app_state(*app.host);
    if (!state) return;
    std::string language;
    {
      auto st = state->lock();
      language = st->settings.language;
    }
    UpdateCheckInfo info = run_update_check(language, env);
    store_check_result(app, *state, info, env);
  });
}

// ---- installation progress ----------------------------------------------------

void emit_update_progress(const App& app, const UpdateProgressEvent& event) {
  (void)app.host->emit("updater-progress", json::to_json(event));
}

}  // namespace mv
