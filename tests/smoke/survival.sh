#!/usr/bin/env bash
# The real program on a private X server against what other programs and the
# session do to it: its windows carry the program's icon; a dashboard whose
# page process dies loads the page again; the page process it shares with a
# HUD dying ends the HUD's popup and brings the dashboard's page back; a
# HUD destroyed by another client (xdotool windowclose) and a HUD unmapped
# by another client each end their popup (the next due reminder follows);
# the destroyed dashboard leaves the program running; SIGTERM, SIGINT and
# SIGHUP end it as the tray's Quit does (timers saved, tray icon file gone).
#
# Runs on a private desktop (DISPLAY and DBUS_SESSION_BUS_ADDRESS set):
#   mv_private_desktop 1920x1080 bash survival.sh PROGRAM ARTIFACTS
set -euo pipefail

prog=$1
artifacts=$2
mkdir -p "$artifacts"

source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"

# The stores: English, and three reminders that come due 12 s after start, one
# after another as each popup ends (the dashboard's page is tested before).
now=$(date +%s)
due=$((now + 12))
printf '{"language": "en"}' >"$data/settings.json"
plant_timers builtin-eye-rest=$due builtin-hydration=$due builtin-cervical=$due

# The program's process that hosts its windows, if one runs.
window_process() {
  local c
  for c in $(pgrep -P "$app_pid" 2>/dev/null || true); do
    [ "$(cat "/proc/$c/comm" 2>/dev/null)" = morvanith-web ] && echo "$c"
  done
}
# The program's web processes (WebKit's, under the window process), oldest first.
web_processes() {
  local c host
  host=$(window_process)
  [ -n "$host" ] || return 0
  for c in $(pgrep -P "$host" 2>/dev/null || true); do
    if [ "$(cat "/proc/$c/comm" 2>/dev/null)" = WebKitWebProces ]; then
      echo "$(awk '{print $22}' "/proc/$c/stat" 2>/dev/null) $c"
    fi
  done | sort -n | awk '{print $2}'
}
has_icon() {  # window id; the property may follow the window by a moment
  for _ in $(seq 50); do
    xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q "Icon (32 x 32)" && return 0
    sleep 0.1
  done
  return 1
}
alive() { kill -0 "$app_pid" 2>/dev/null; }
tray_icon_files() { find "$XDG_RUNTIME_DIR" -name 'tray-*.png' 2>/dev/null | wc -l; }

"$prog" >"$work/app.log" 2>&1 &
app_pid=$!
main_id=$(wait_window " Morvanith$" 60) || fail "the dashboard did not appear"
has_icon "$main_id" || fail "the dashboard has no icon"

# The dashboard's page process dies: a new one serves the page again, well
# before any reminder (and its web process) comes.
for _ in $(seq 100); do [ -n "$(web_processes)" ] && break; sleep 0.1; done
sleep 1  # up and running (see the HUD's below)
dashboard_process=$(web_processes)
[ -n "$dashboard_process" ] || fail "no web process for the dashboard"
[ "$(date +%s)" -lt $((due - 4)) ] || fail "too slow a start to tell the dashboard's page from a reminder's"
kill -KILL "$dashboard_process"
replaced=""
while [ "$(date +%s)" -lt $((due - 1)) ]; do
  replaced=$(web_processes)
  [ -n "$replaced" ] && [ "$replaced" != "$dashboard_process" ] && break
  replaced=""
  sleep 0.1
done
[ -n "$replaced" ] || fail "the dashboard's page did not come back"
xdotool search --onlyvisible --name " Morvanith$" >/dev/null || fail "the dashboard window went away"

# First reminder: its HUD's page joins the dashboard's web process, which
# then dies: the HUD goes (its popup ends as if closed), the dashboard's page
# comes back in a new process, and the next due reminder shows.
hud_id=$(wait_window "^Morvanith Reminder$" 60) || fail "the first HUD did not appear"
has_icon "$hud_id" || fail "the HUD has no icon"
sleep 1
shared=$(web_processes)
[ "$shared" = "$replaced" ] || fail "the HUD did not join the dashboard's web process: $(web_processes | xargs)"
kill -KILL "$shared"
wait_gone "^Morvanith Reminder$" 20 || fail "the HUD whose page died stayed on screen"
back=""
for _ in $(seq 100); do
  back=$(web_processes)
  [ -n "$back" ] && [ "$back" != "$shared" ] && break
  back=""
  sleep 0.1
done
[ -n "$back" ] || fail "the dashboard's page did not come back after the shared process died"
xdotool search --onlyvisible --name " Morvanith$" >/dev/null || fail "the dashboard window went away"

# Second reminder: another client destroys the HUD window.
hud_id=$(wait_window "^Morvanith Reminder$" 20) || fail "the second reminder did not follow the first"
xdotool windowclose "$hud_id"
sleep 0.5
alive || fail "the program ended when another client destroyed its HUD"
wait_gone "^Morvanith Reminder$" 20 || fail "the destroyed HUD is still listed"

# Third reminder: another client unmaps the HUD; 15 s on, the popup counts as
# not shown and is withdrawn, its reminder re-armed a minute later.
hud_id=$(wait_window "^Morvanith Reminder$" 20) || fail "the third reminder did not follow the second"
# The HUD's page sizes its window once it has its popup, and sizing shows the
# window again: unmap it for good only after that, as a user would minimise a
# HUD already on screen.
unmapped_at=""
for _ in $(seq 40); do
  if xwininfo -id "$hud_id" 2>/dev/null | grep -q "IsViewable"; then
    xdotool windowunmap "$hud_id"
    unmapped_at=$(date +%s)
  fi
  sleep 0.2
done
[ -n "$unmapped_at" ] || fail "the third HUD was never on screen to unmap"
withdrawn=""
for _ in $(seq 250); do
  entry=$(timer_entry builtin-cervical)
  if echo "$entry" | grep -q '"snoozed":true'; then withdrawn=$entry; break; fi
  sleep 0.1
done
[ -n "$withdrawn" ] || fail "the unmapped HUD's popup was never withdrawn: $(timer_entry builtin-cervical)"
next=$(echo "$withdrawn" | grep -o '"next_fire_ts":[0-9]*' | cut -d: -f2)
[ "$next" -ge $((unmapped_at + 60)) ] && [ "$next" -le $((unmapped_at + 60 + 20)) ] ||
  fail "withdrawn at an odd time: $withdrawn (unmapped at $unmapped_at)"

# Another client destroys the dashboard: the program runs on, and a second
# start brings a dashboard back.
xdotool windowclose "$main_id"
sleep 0.5
alive || fail "the program ended when another client destroyed its dashboard"
timeout 30 "$prog" >"$work/second.log" 2>&1 || fail "the second start failed: $(cat "$work/second.log")"
wait_window " Morvanith$" 30 >/dev/null || fail "the second start did not bring the dashboard back"

# The process that hosts the windows dies: the program runs on, and the next
# window comes in a new one.
crashed=$(window_process)
[ -n "$crashed" ] || fail "no window process with the dashboard open"
kill -KILL "$crashed"
wait_gone " Morvanith$" 20 || fail "the dashboard stayed listed after its process died"
sleep 0.5
alive || fail "the program ended with its window process"
timeout 30 "$prog" >"$work/third.log" 2>&1 || fail "the third start failed: $(cat "$work/third.log")"
wait_window " Morvanith$" 30 >/dev/null || fail "no dashboard after the window process died"
[ -n "$(window_process)" ] && [ "$(window_process)" != "$crashed" ] || fail "no new window process"
import -window root "$artifacts/smoke-survival.png" 2>/dev/null || true

# The session ends the program: it goes as the tray's Quit does.
ends_like_quit() {  # signal
  [ "$(tray_icon_files)" -eq 1 ] || fail "no tray icon file before $1"
  sleep 1.1  # the state saved at start is older than the signal
  local sent_at
  sent_at=$(date +%s)
  kill "-$1" "$app_pid"
  local code=0
  timeout 20 tail --pid="$app_pid" -f /dev/null || fail "still running 20 s after $1"
  wait "$app_pid" || code=$?
  app_pid=""
  [ "$code" -eq 0 ] || fail "ended by $1 with status $code"
  [ "$(tray_icon_files)" -eq 0 ] || fail "the tray icon file was left behind after $1"
  local saved
  saved=$(tr -d ' \n' <"$data/scheduler_state.json" | grep -o '"saved_at_ts":[0-9]*' | cut -d: -f2)
  [ "$saved" -ge "$sent_at" ] || fail "the timers were not saved at $1: saved at $saved, signal at $sent_at"
}
ends_like_quit TERM
for signal in INT HUP; do
  "$prog" --minimized >>"$work/app.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 100); do [ "$(tray_icon_files)" -eq 1 ] && break; sleep 0.1; done
  ends_like_quit "$signal"
done

if grep -E "CRITICAL|X Window System error|unexpectedly destroyed" "$work/app.log" >&2; then
  fail "GTK complained (above)"
fi
echo "smoke: survival ok"
