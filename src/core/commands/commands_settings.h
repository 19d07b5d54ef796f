// The settings command: stores a whole settings record under the AppState
// lock, keeps the pieces that follow the settings in step (tray menu, the
// built-in hydration goal) and answers the record as stored.
#pragma once

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/base/result.h"
#include "core/records/settings.h"

namespace mv {

// Stores the settings (the full-screen default counted as migrated, the
// volume kept finite within 0..1) and answers them as stored. A failed write
// keeps the old settings and changes nothing else.
Result<AppSettings> update_settings(const App& app, SharedAppState& state, AppSettings new_settings);

}  // namespace mv
