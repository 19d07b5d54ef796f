#!/usr/bin/env bash
# The real program's start-up on a private X server, against what another
# local user (or a clumsy start) can do to it:
#  - a second start while the first is still being set up is held and then
#    opens the dashboard, instead of being answered and forgotten;
#  - a start without XDG_RUNTIME_DIR (sudo, cron, env -i) beside the
#    desktop's instance reaches that instance through the data folder and
#    ends, instead of running a second instance on the same stores;
#  - with no XDG_RUNTIME_DIR and the per-user temporary folder taken by
#    another user, the program still starts, in a private folder of its own
#    that later starts find too.
#
# Runs on a private desktop (DISPLAY and DBUS_SESSION_BUS_ADDRESS set):
#   mv_private_desktop 1280x800 bash start.sh PROGRAM ARTIFACTS
set -euo pipefail

prog=$1
artifacts=$2
mkdir -p "$artifacts"

work=$(mktemp -d)
app_pid=""
stop_app() {
  if [ -n "$app_pid" ]; then
    kill -CONT "$app_pid" 2>/dev/null || true
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  app_pid=""
}
cleanup() {
  stop_app
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "start: FAIL: $*" >&2
  import -window root "$artifacts/start-failure.png" 2>/dev/null || true
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }; done
  exit 1
}

[ -n "${DISPLAY:-}" ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no private desktop: run under mv_private_desktop"
export LANG=C.UTF-8 NO_AT_BRIDGE=1

dashboard_shown() { xdotool search --onlyvisible --name " Morvanith$" >/dev/null 2>&1; }
wait_dashboard() {  # seconds
  for _ in $(seq $(($1 * 10))); do dashboard_shown && return 0; sleep 0.1; done
  return 1
}
instances() { pgrep -f -x "$prog( .*)?" | wc -l; }

# Each scenario gets its own folders.
fresh_user() {  # name
  local root="$work/$1"
  mkdir -p "$root/home" "$root/tmp" "$root/data" "$root/config"
  export HOME="$root/home" TMPDIR="$root/tmp" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
  unset XDG_RUNTIME_DIR XDG_CACHE_HOME
  mkdir -p "$XDG_DATA_HOME/io.morvanith.app"
  printf '{"language": "en"}' >"$XDG_DATA_HOME/io.morvanith.app/settings.json"
}

# A first start, minimized, with a runtime folder of its own; returns once it
# listens at $sock.
start_listening() {  # name
  export XDG_RUNTIME_DIR="$work/$1/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  sock="$XDG_RUNTIME_DIR/io.morvanith.app/instance.sock"
  "$prog" --minimized >"$work/$1-first.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 3000); do [ -S "$sock" ] && break; sleep 0.01; done
  [ -S "$sock" ] || fail "the first start never listened"
}

# ---- a second start during set-up ----
fresh_user held
start_listening held
# Frozen just after it began to listen, long before its set-up is done: the
# second start's request is taken while the dashboard cannot open yet.
kill -STOP "$app_pid"
timeout 30 "$prog" >"$work/held-second.log" 2>&1 &
second_pid=$!
sleep 0.5
kill -CONT "$app_pid"
wait "$second_pid" || fail "the second start failed: $(cat "$work/held-second.log")"
wait_dashboard 30 || fail "a second start during set-up was answered but never opened the dashboard"
[ "$(instances)" -eq 1 ] || fail "$(instances) instances running"
echo "start: a second start during set-up opened the dashboard"
stop_app
unset XDG_RUNTIME_DIR

# ---- a start without XDG_RUNTIME_DIR beside the desktop's instance ----
fresh_user apart
start_listening apart
[ "$(cat "$XDG_DATA_HOME/io.morvanith.app/instance.lock")" = "$sock" ] ||
  fail "the data folder's lock does not name the instance's socket"
env -u XDG_RUNTIME_DIR timeout 30 "$prog" >"$work/apart-second.log" 2>&1 ||
  fail "the start without XDG_RUNTIME_DIR did not hand over and end: $(cat "$work/apart-second.log")"
wait_dashboard 30 || fail "the start without XDG_RUNTIME_DIR never opened the running instance's dashboard"
[ "$(instances)" -eq 1 ] || fail "$(instances) instances running"
[ ! -e "$TMPDIR/io.morvanith.app-$(id -u)/instance.sock" ] || fail "the second start listened as an instance"
echo "start: a start without XDG_RUNTIME_DIR opened the running instance's dashboard"
stop_app
unset XDG_RUNTIME_DIR

# ---- the runtime folder taken by another user ----
fresh_user taken
own_tmp="$TMPDIR/io.morvanith.app-$(id -u)"
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 700 "$own_tmp"
  chown 65534:65534 "$own_tmp"
else
  # Without root a planted link stands for another user's folder.
  mkdir -m 700 "$TMPDIR/elsewhere"
  ln -s "$TMPDIR/elsewhere" "$own_tmp"
fi
"$prog" >"$work/taken-first.log" 2>&1 &
app_pid=$!
wait_dashboard 60 || fail "the program did not start beside another user's runtime folder"
private="$HOME/.cache/io.morvanith.app"
[ -S "$private/instance.sock" ] || fail "no instance socket in $private"
[ "$(stat -c %a "$private")" = 700 ] || fail "$private is not private"
[ -z "$(ls -A "$own_tmp" 2>/dev/null)" ] || fail "the other user's folder was used"
timeout 30 "$prog" >"$work/taken-second.log" 2>&1 || fail "the second start failed: $(cat "$work/taken-second.log")"
[ "$(instances)" -eq 1 ] || fail "$(instances) instances running"
echo "start: the program started in $private, and a second start found it"
stop_app

echo "start: ok"
