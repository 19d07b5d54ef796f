// Each sound played in a short-lived process of the program's own executable
// ("--sound-child"), so that the program's own process never maps the sound
// libraries (PulseAudio with its codecs, ALSA and its plug-ins): they come
// and go with the sound, where the player would otherwise keep them for the
// life of the program after its first cue.
//
// The player thread (PulseSound) hands the frames to a new process over a
// private socket pair and waits for it to end; a newer sound ends it at once.
// The process checks that its peer is the parent that started it, plays on
// the system's output (Pulse, else ALSA) and ends when done, or as soon as
// the program closes the socket or goes.
#pragma once

#include <string>

#include "platform/linux/pulse_sound.h"

namespace mv::platform {

inline constexpr const char* kSoundChildFlag = "--sound-child";

// A device for PulseSound that plays each sound in such a process, started
// as "<executable> --sound-child 3". When none can be started, the sound
// plays in this process instead.
PulseSound::Device child_sound_device(std::string executable = "/proc/self/exe");

// The sound process's side, on the inherited socket `fd`; returns the
// process's exit code.
int run_sound_child(int fd);

}  // namespace mv::platform
