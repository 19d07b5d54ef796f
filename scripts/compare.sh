#!/usr/bin/env bash
# Footprint beside two peer break reminders (Workrave, Safe Eyes), each run
# on the same desktop (its own Xvfb with a window manager and a tray host,
# private HOME/XDG folders and session bus) through the same steps, windows
# and sampling, programs alternating within each round. Prints medians and
# their ratios from the one run. A benchmark, not a test: the peers and the
# desktop are installed here for the run only and are never a dependency of
# Morvanith. About 4 minutes per program and round with CPU_SECS=60.
#   ROUNDS=3 CPU_SECS=60 MORVANITH=build/release/src/app/morvanith bash scripts/compare.sh
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

prog=${MORVANITH:-}
if [ -z "$prog" ]; then
  bash scripts/setup.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j "${MV_JOBS:-6}" --target morvanith
  prog=$here/build/release/src/app/morvanith
fi

need=()
command -v workrave >/dev/null || need+=(workrave)
command -v safeeyes >/dev/null || need+=(safeeyes)
for tool in Xvfb:xvfb dbus-run-session:dbus xdotool:xdotool xprop:x11-utils openbox:openbox trayer:trayer \
            wmctrl:wmctrl; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "[compare] installing for this run: ${need[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

exec python3 "$here/scripts/compare/compare.py" --morvanith "$(realpath "$prog")" \
  --rounds "${ROUNDS:-3}" --cpu-secs "${CPU_SECS:-60}" "$@"
