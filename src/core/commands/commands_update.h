// The installation of a newer release, the body of the command
// "install_app_update": the updater's download and verification, the
// scheduler state saved, then the platform's installer. One installation
// runs at a time.
#pragma once

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/base/result.h"
#include "core/ports/installer.h"
#include "core/updater/updater.h"

namespace mv {

// The body of the command "install_app_update". On success the installer
// has asked for the restart (Linux) or the exit (Windows); otherwise the
// error text for the page.
Status install_app_update(const App& app, SharedAppState& state, platform::Installer& installer,
                          const UpdaterEnv& env);

}  // namespace mv
