#!/usr/bin/env bash
# The notification-area icon on a desktop whose panel is only an XEmbed
# system tray (trayer) and whose session bus has no StatusNotifier watcher:
# the indicator falls back to a classic status icon. Started several times
# (the fault this guards against came on most starts, not all), the icon must
# be embedded in the tray each time under its name, GTK must complain of
# nothing on standard error, and a right click must open the menu.
#
# Runs on a private desktop (DISPLAY and DBUS_SESSION_BUS_ADDRESS set):
#   mv_private_desktop 1280x800 bash tray_fallback.sh PROGRAM ARTIFACTS [STARTS]
set -euo pipefail

prog=$1
artifacts=$2
starts=${3:-6}
mkdir -p "$artifacts"

work=$(mktemp -d)
app_pid="" tray_pid=""
stop_app() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  app_pid=""
}
cleanup() {
  stop_app
  [ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "tray_fallback: FAIL: $*" >&2
  import -window root "$artifacts/tray-fallback-failure.png" 2>/dev/null || true
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }; done
  exit 1
}

[ -n "${DISPLAY:-}" ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no private desktop: run under mv_private_desktop"
command -v trayer >/dev/null || fail "trayer is not installed (scripts/setup.sh installs it)"
export LANG=C.UTF-8 NO_AT_BRIDGE=1

trayer --edge top --align left --widthtype request --height 28 >"$work/trayer.log" 2>&1 &
tray_pid=$!
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")' && break
  sleep 0.1
done
xwininfo -root -tree | grep -q '("panel" "trayer")' || fail "trayer did not start"

# The icon's window, embedded: a descendant of the panel, named by the
# indicator's id. Prints its id.
embedded_icon() {
  xwininfo -root -tree | awk '
    /\("panel" "trayer"\)/ {depth = match($0, /[^ ]/); inside = 1; next}
    inside && match($0, /[^ ]/) <= depth {inside = 0}
    inside && /\("main-tray" "main-tray"\)/ {print $1; exit}'
}

# The program's windows on screen (its menus among them).
shown_windows() { { xdotool search --onlyvisible --classname morvanith 2>/dev/null || true; } | wc -l; }

for run in $(seq "$starts"); do
  root="$work/run$run"
  mkdir -p "$root/home" "$root/data/io.morvanith.app" "$root/config" "$root/run"
  chmod 700 "$root/run"
  printf '{"language": "en"}' >"$root/data/io.morvanith.app/settings.json"
  HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    "$prog" --minimized >"$work/run$run.log" 2>&1 &
  app_pid=$!
  icon=""
  for _ in $(seq 300); do
    icon=$(embedded_icon)
    [ -n "$icon" ] && break
    sleep 0.1
  done
  [ -n "$icon" ] || fail "start $run: no icon embedded in the tray"
  # What the tray and GTK exchange after the embedding (sizes, mapping).
  sleep 1.5
  if [ "$run" -eq 1 ]; then
    import -window root -crop 200x40+0+0 "$artifacts/tray-fallback-icon.png" 2>/dev/null || true
    before=$(shown_windows)
    read -r x y < <(xwininfo -id "$icon" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x + 8, y + 8}')
    xdotool mousemove "$x" "$y" click 3
    opened=""
    for _ in $(seq 50); do
      if [ "$(shown_windows)" -gt "$before" ]; then opened=1; break; fi
      sleep 0.1
    done
    [ -n "$opened" ] || fail "a right click on the tray icon opened no menu"
    import -window root -crop 320x480+0+0 "$artifacts/tray-fallback-menu.png" 2>/dev/null || true
    xdotool key Escape
  fi
  stop_app
  if grep -n "CRITICAL\|Gtk-WARNING\|Gdk-WARNING" "$work/run$run.log" >&2; then
    fail "start $run: GTK complained on standard error"
  fi
  echo "tray_fallback: start $run: icon $icon embedded, nothing on standard error"
done

echo "tray_fallback: ok"
