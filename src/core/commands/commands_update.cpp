#include "core/commands/commands_update.h"

#include <atomic>

#include "core/engine/popup.h"
#include "core/records/settings.h"

namespace mv {

namespace {

// Held for the whole of one installation; a second one is turned away
// rather than racing the first over the same executable.
std::atomic<bool> g_installing{false};

class InstallGate {
 public:
  InstallGate() : held_(!g_installing.exchange(true)) {}
  ~InstallGate() {
    if (held_) g_installing.store(false);
  }
  InstallGate(const InstallGate&) = delete;
  InstallGate& operator=(const InstallGate&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

}  // namespace

Status install_app_update(const App& app, SharedAppState& state, platform::Installer& installer,
                          const UpdaterEnv& env) {
  std::string language;
  {
    auto st = state.lock();
    language = st->settings.language;
  }
  const bool en = is_english(language);

  InstallGate gate;
  if (!gate.held()) return make_error(en ? "An update is already being installed." : "更新正在安装中。");

  auto updater = build_updater(env);
  if (!updater) return make_error(updater.error());
  auto found = updater->check();
  if (!found) return make_error(friendly_update_error(found.error(), language));
  if (!*found) return make_error(en ? "Already up to date." : "当前已是最新版本。");
  const ReleasePackage package = *(*found)->package;

  auto failed = [en](const std::string& why) {
    return make_error((en ? "Package verification failed: " : "更新包校验失败：") + why);
  };

  auto bytes = updater->download(package, [&app](const UpdateProgressEvent& e) { emit_update_progress(app, e); });
  if (!bytes) return failed(bytes.error());
  const std::uint64_t received = bytes->size();
  emit_update_progress(app, UpdateProgressEvent{"installing", received, received, 100});

  // Nothing unverified ever reaches the disk.
  if (Status verified = updater->verify(*bytes, package); !verified) return failed(verified.error());

  // The next start resumes the timers from here, whatever the hand-over does.
  {
    auto st = state.lock();
    save_scheduler_state_quietly(*st, env.now());
  }

  if (Status installed = installer.install(*bytes); !installed) return failed(installed.error());
  return {};
}

}  // namespace mv
