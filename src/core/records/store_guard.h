// What stands between a save and the user's data.
//
// Every load tells the guard what it found (note_store_read in json_store.h):
// an invalid store's bytes are kept aside, one line on standard error says
// which store could not be used and where its copy is, and the guard
// remembers the stores this process is running without (it fell back).
//
// Before a save replaces a store, the guard refuses, with the OS text, when
// the store exists but cannot be read, and keeps aside first the bytes of a
// store the program fell back from (an invalid one, or one that reads again
// after being unreadable). A copy that cannot be made whole refuses the save
// too: the store stays as it is until it can be kept.
#pragma once

#include <filesystem>
#include <string>

#include "core/base/result.h"
#include "core/records/json_store.h"

namespace mv {

// Called by the write procedure before it makes its temporary file.
Status guard_store_replacement(const fs::path& target);

}  // namespace mv
