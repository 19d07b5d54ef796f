#!/usr/bin/env bash
# The program's windows live in a process of its own: the program itself never
# maps the web engine; the window process starts before a reminder is due,
# carries the reminder's HUD end to end without loading a GL driver (its frames
# come as shared memory), and ends soon after the last window,
# as it does after the dashboard; nothing is left running after the program.
#
# Runs on a private desktop (DISPLAY and DBUS_SESSION_BUS_ADDRESS set):
#   mv_private_desktop 1920x1080 bash window_process.sh PROGRAM ARTIFACTS
set -euo pipefail

prog=$1
artifacts=$2
mkdir -p "$artifacts"

source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"

# One reminder due 12 s after start, the others an hour later.
now=$(date +%s)
due=$((now + 12))
printf '{"language": "en"}' >"$data/settings.json"
plant_timers builtin-eye-rest=$due builtin-hydration=$((now + 3600)) builtin-cervical=$((now + 3600))

window_process() {
  local c
  for c in $(pgrep -P "$app_pid" 2>/dev/null || true); do
    [ "$(cat "/proc/$c/comm" 2>/dev/null)" = morvanith-web ] && echo "$c"
  done
  return 0
}
# Fails when the program's own process has mapped the web engine's libraries,
# or OpenSSL's, which only a media import loads.
engine_free() {  # when
  if grep -E "libwebkit2gtk|libjavascriptcoregtk" "/proc/$app_pid/maps" >/dev/null; then
    fail "the program mapped the web engine $1"
  fi
  if grep -E "/libcrypto\.so" "/proc/$app_pid/maps" >/dev/null; then
    fail "the program mapped OpenSSL without an import $1"
  fi
}
wait_no_window_process() {  # seconds
  for _ in $(seq $(($1 * 10))); do
    [ -z "$(window_process)" ] && return 0
    sleep 0.1
  done
  return 1
}
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended"; }

"$prog" --minimized >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 100); do
  [ -n "$(find "$XDG_RUNTIME_DIR" -name 'tray-*.png' 2>/dev/null)" ] && break
  sleep 0.1
done
sleep 1
alive
[ -z "$(window_process)" ] || fail "a window process runs with no window due"
engine_free "at start"

# The window process is there before the HUD: started ahead of the due second.
started=""
for _ in $(seq 300); do
  [ -n "$(window_process)" ] && { started=$(date +%s.%N); break; }
  sleep 0.05
done
[ -n "$started" ] || fail "no window process for the reminder"
[ "${started%.*}" -lt "$due" ] || fail "the window process started only at $started, the reminder was due at $due"
host=$(window_process)
hud_id=$(wait_window "^Morvanith Reminder$" 40) || fail "the reminder's HUD did not appear"
[ "$(window_process)" = "$host" ] || fail "the HUD came in another process than the one started ahead"
grep -q libwebkit2gtk "/proc/$host/maps" || fail "the window process has no web engine"
gl=$(grep -oE "[^/ ]*(_dri\.so|libLLVM[^ ]*|libGLX_mesa[^ ]*|libEGL_mesa[^ ]*)$" "/proc/$host/maps" | sort -u || true)
[ -z "$gl" ] || fail "the window process loaded a GL driver: $gl"
engine_free "with the HUD on screen"

import -window root "$artifacts/window-process-hud.png" 2>/dev/null || true
xdotool windowclose "$hud_id"
wait_gone "^Morvanith Reminder$" 20 || fail "the HUD stayed"

# At rest again: the window process ends, with the engine's processes.
wait_no_window_process 10 || fail "the window process stayed after the last window"
alive
engine_free "after the HUD closed"
left=$(ps -o pid=,stat=,comm= --ppid "$PPID" | awk '$2 !~ /^Z/ && $3 ~ /^WebKit/' || true)
[ -z "$left" ] || fail "the engine's processes stayed: $left"

# A second start opens the dashboard in a new window process; closing it ends that process too.
timeout 30 "$prog" >"$work/second.log" 2>&1 || fail "the second start failed: $(cat "$work/second.log")"
main_id=$(wait_window " Morvanith$" 30) || fail "no dashboard"
[ -n "$(window_process)" ] || fail "no window process for the dashboard"
engine_free "with the dashboard open"
xdotool windowclose "$main_id"
wait_no_window_process 10 || fail "the window process stayed after the dashboard closed"
alive
engine_free "after the dashboard closed"

# The program ends: nothing of it stays behind.
kill -TERM "$app_pid"
timeout 20 tail --pid="$app_pid" -f /dev/null || fail "still running 20 s after TERM"
app_pid=""
sleep 1
left=$(ps -o pid=,stat=,comm= --ppid "$PPID" | awk '$2 !~ /^Z/ && $3 ~ /^(morvanith|WebKit)/' || true)
[ -z "$left" ] || fail "left running: $left"
echo "smoke: window process ok"
