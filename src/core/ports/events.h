// Application events sent to the pages, and the rule their names follow.
#pragma once

#include <string_view>

#include "core/base/result.h"
#include "core/ports/host.h"

namespace mv {

// Letters and digits of any script, and "-", "/", ":", "_". The empty name passes.
bool validate_event_name(std::string_view name);

// Emits the named event with the payload null to every window after checking
// the name; a bad name emits nothing. Callers ignore the result.
Status emit_app_event(platform::Host& host, std::string_view name);

}  // namespace mv
