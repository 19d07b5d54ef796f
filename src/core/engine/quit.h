// The process-wide quit flag: set by the tray's quit item and by the restart
// command just before they end the program. While it is unset, closing the
// last window does not end the program.
#pragma once

#include <atomic>

namespace mv {

inline std::atomic<bool> QUIT_REQUESTED{false};

}  // namespace mv
