#!/usr/bin/env bash
# The real program on a private X server: the dashboard opens, a reminder
# that is due pops up as the HUD (kept above, off the taskbar, bottom-right),
# closing the HUD ends its popup without statistics and re-arms its timer,
# closing the dashboard leaves the program running, and a second start keeps
# one process and brings the dashboard back.
#
# Runs on a private desktop (DISPLAY and DBUS_SESSION_BUS_ADDRESS set):
#   mv_private_desktop 1920x1080 bash smoke.sh PROGRAM XCLOSE ARTIFACTS
set -euo pipefail

prog=$1
xclose=$2
artifacts=$3
mkdir -p "$artifacts"
rm -f "$artifacts"/smoke-*.png

source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"

# The stores: English, and the eye-rest reminder missed 30 s ago by a program
# that stopped a minute ago, so it fires 8 s after start.
now=$(date +%s)
printf '{"language": "en"}' >"$data/settings.json"
plant_timers builtin-eye-rest=$((now - 30))

instances() { pgrep -f -x "$prog( .*)?" | wc -l; }

start=$(date +%s.%N)
"$prog" >"$work/app.log" 2>&1 &
app_pid=$!

main_id=$(wait_window " Morvanith$" 60) || fail "the dashboard did not appear"
echo "smoke: dashboard window after $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.2f", b - a}') s"

hud_id=$(wait_window "^Morvanith Reminder$" 60) || fail "the reminder HUD did not appear"
state=$(xprop -id "$hud_id" _NET_WM_STATE)
echo "$state" | grep -q _NET_WM_STATE_ABOVE || fail "HUD not kept above: $state"
echo "$state" | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "HUD not off the taskbar: $state"
sleep 1  # let the placement settle before reading the geometry
geometry=$(xwininfo -id "$hud_id")
x=$(echo "$geometry" | awk '/Absolute upper-left X/ {print $4}')
y=$(echo "$geometry" | awk '/Absolute upper-left Y/ {print $4}')
w=$(echo "$geometry" | awk '/Width:/ {print $2}')
h=$(echo "$geometry" | awk '/Height:/ {print $2}')
[ "$w" -eq 392 ] || fail "HUD width $w"
[ $((x + w)) -eq $((1920 - 18)) ] && [ $((y + h)) -eq $((1080 - 18)) ] || fail "HUD not bottom-right: $x,$y ${w}x$h"
import -window root "$artifacts/smoke-hud.png" 2>/dev/null || true

# Closing the HUD window ends the popup: no statistics, the timer re-armed.
closed_at=$(date +%s)
"$xclose" "$hud_id"
wait_gone "^Morvanith Reminder$" 20 || fail "the HUD did not close"
for _ in $(seq 50); do
  next=$(timer_entry builtin-eye-rest | grep -o '"next_fire_ts":[0-9]*' | cut -d: -f2 || true)
  [ -n "$next" ] && [ "$next" -ge $((closed_at + 20 * 60 - 5)) ] && break
  sleep 0.1
done
[ -n "$next" ] && [ "$next" -ge $((closed_at + 20 * 60 - 5)) ] || fail "the eye-rest timer was not re-armed: $(cat "$data/scheduler_state.json")"
[ ! -e "$data/stats.json" ] || fail "closing the HUD recorded statistics"

# Closing the dashboard leaves the program running.
"$xclose" "$main_id"
wait_gone " Morvanith$" 20 || fail "the dashboard did not close"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the program ended with its last window"

# A second start hands over to the first and brings the dashboard back.
timeout 30 "$prog" >"$work/second.log" 2>&1 || fail "the second start failed: $(cat "$work/second.log")"
wait_window " Morvanith$" 30 >/dev/null || fail "the second start did not bring the dashboard back"
[ "$(instances)" -eq 1 ] || fail "$(instances) instances running"
import -window root "$artifacts/smoke-dashboard.png" 2>/dev/null || true

echo "smoke: ok"
