# What the smoke scripts share, sourced by them: a private X server and
# session bus, a private home for the program, and waiting for windows.
# Before sourcing, set `artifacts`; afterwards `work` is the scratch folder,
# `data` the program's data folder, and `app_pid` is for the script to set.

work=$(mktemp -d)
xvfb_pid=""
bus_pid=""
app_pid=""
cleanup() {
  for pid in $app_pid $bus_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "smoke: FAIL: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$artifacts/smoke-failure.png" 2>/dev/null || true
  [ -f "$work/app.log" ] && tail -40 "$work/app.log" >&2
  exit 1
}

# A display number nobody uses.
display=""
for n in $(seq 91 160); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || fail "no free display number"
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
[ -e "/tmp/.X11-unix/X$display" ] || fail "Xvfb did not start"

export DISPLAY=":$display"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export LANG=C.UTF-8 NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The daemon prints its address, then its process id, a line each; it must be
# ended by that id, since it forks away from us.
{ read -r DBUS_SESSION_BUS_ADDRESS && read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
[ -n "$bus_pid" ] || fail "the session bus did not start"

data="$XDG_DATA_HOME/io.morvanith.app"
mkdir -p "$data"

# Names are regular expressions; the dashboard's title "澜禾 Morvanith" is the
# one that ends in "Morvanith".
wait_window() {  # name, seconds -> prints the window id
  local name=$1 secs=$2 id
  for _ in $(seq $((secs * 10))); do
    id=$(xdotool search --onlyvisible --name "${name}" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
wait_gone() {  # name, seconds
  local name=$1 secs=$2
  for _ in $(seq $((secs * 10))); do
    xdotool search --onlyvisible --name "${name}" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# One task's timer entry in the saved scheduler state, on one line.
timer_entry() {  # task id
  tr -d ' \n' <"$data/scheduler_state.json" | grep -o "\"$1\":{[^}]*" || true
}
