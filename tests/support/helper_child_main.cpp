// The program's short-lived helper processes for the tests, which run in
// executables of their own: what the program runs for "--http-child" and
// "--sound-child", and nothing else.
#include <cstring>

#include "platform/linux/http_child.h"
#include "platform/linux/sound_child.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[2], "3") != 0) return 2;
  if (std::strcmp(argv[1], mv::platform::kHttpChildFlag) == 0) return mv::platform::run_http_child(3);
  if (std::strcmp(argv[1], mv::platform::kSoundChildFlag) == 0) return mv::platform::run_sound_child(3);
  return 2;
}
