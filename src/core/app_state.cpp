/*
 * Wraps folder creation so that a path can be made and used in one expression.
 */
#include "core/app_state.h"

namespace mv {

fs::path ensure_dir_all(const fs::path& dir) {
  (void)create_dir_all(dir);
  return dir;
}

}  // namespace mv
