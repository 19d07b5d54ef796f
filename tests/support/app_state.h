// The application state tests start from: a data folder of the test's own
// and the default settings with English as the language (the program's texts
// then read as English, whatever LANG the machine has). Tasks, timers and
// history are the test's to add.
#pragma once

#include <filesystem>

#include "core/app_state.h"
#include "core/records/settings.h"

namespace mv::test {

inline AppState english_app_state(const std::filesystem::path& data_dir) {
  AppState state;
  state.data_dir = data_dir;
  state.settings = default_settings();
  state.settings.language = "en";
  return state;
}

}  // namespace mv::test
