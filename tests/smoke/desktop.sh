# What the smoke scripts share, sourced by them: a private home for the
# program on the private desktop they run on (mv_private_desktop sets DISPLAY
# and DBUS_SESSION_BUS_ADDRESS), and waiting for windows. Before sourcing,
# set `artifacts`; afterwards `work` is the scratch folder, `data` the
# program's data folder, and `app_pid` is for the script to set.

work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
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

[ -n "${DISPLAY:-}" ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no private desktop: run under mv_private_desktop"

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export LANG=C.UTF-8 NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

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

# A saved scheduler state as a program that stopped a minute ago left it:
# each task's timer due at the given Unix second.
plant_timers() {  # task-id=due-second ...
  local now entries="" sep="" pair
  now=$(date +%s)
  for pair in "$@"; do
    entries+="$sep\"${pair%%=*}\": {\"next_fire_ts\": ${pair#*=}, \"snoozed\": false, \"last_fixed_minute_key\": null}"
    sep=", "
  done
  printf '{"saved_at_ts": %s, "dnd_until_ts": null, "entries": {%s}}\n' $((now - 60)) "$entries" \
    >"$data/scheduler_state.json"
}

# One task's timer entry in the saved scheduler state, on one line.
timer_entry() {  # task id
  tr -d ' \n' <"$data/scheduler_state.json" | grep -o "\"$1\":{[^}]*" || true
}
