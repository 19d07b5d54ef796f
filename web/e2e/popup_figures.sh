#!/usr/bin/env bash
# Figures of the break windows on the real program under Xvfb (software
# painting): how long from a reminder's due second until the HUD's card is
# on screen (median of 10 starts), the CPU of all the program's processes
# over 30 s with no window, during a guided HUD run and during the overlay's
# countdown, and their memory (PSS) with no window, while the HUD shows and
# 30 s after it closed; with "windows", the memory (USS, PSS) of the HUD
# alone and of the HUD with the dashboard. It reports; it checks nothing.
#   popup_figures.sh PROGRAM [SAMPLES]
# PARTS (environment) chooses what to measure: "latency run overlay" by default.
set -euo pipefail

prog=$(realpath "$1")
samples=${2:-10}
parts=" ${PARTS:-latency run overlay} "
here=$(cd "$(dirname "$0")" && pwd)
catalogue="$here/../../tests/data/catalogue_tasks.json"
work=$(mktemp -d)
xvfb_pid="" bus_pid="" app_pid=""

stop_app() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  fi
}
cleanup() {
  stop_app
  for pid in $bus_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 "$here/popup_probe.c" -o "$work/probe" -lX11

display=""
for n in $(seq 161 230); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export DISPLAY=":$display"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
export LANG=C.UTF-8 NO_AT_BRIDGE=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Address on the first line, process id on the second.
{ read -r bus_address && read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$bus_address
# No accessibility bus: nothing here reads it, and it would outlive the run.
export GTK_A11Y=none

data="$XDG_DATA_HOME/io.morvanith.app"

# The stores: English; only the given task enabled, with the given
# presentation, and due at the given Unix second.
prepare() {  # task id, "hud" or "overlay", due second
  mkdir -p "$data"
  printf '{"language": "en"}' >"$data/settings.json"
  python3 - "$catalogue" "$data/tasks.json" "$1" "$2" <<'PY'
import json, sys
tasks = json.load(open(sys.argv[1]))
for t in tasks:
    t["enabled"] = t["id"] == sys.argv[3]
    if t["enabled"]:
        t["popup_intensity"] = sys.argv[4]
json.dump(tasks, open(sys.argv[2], "w"), indent=2)
PY
  local now
  now=$(date +%s)
  printf '{"saved_at_ts": %s, "dnd_until_ts": null, "entries": {"%s": {"next_fire_ts": %s, "snoozed": false, "last_fixed_minute_key": null}}}' \
    "$now" "$1" "$3" >"$data/scheduler_state.json"
  rm -f "$data/stats.json"
}

start_app() {
  "$prog" --minimized >>"$work/app.log" 2>&1 &
  app_pid=$!
}

# The program and every process below it (the web views' processes).
family() {
  local pids=("$app_pid") i=0 child
  while [ $i -lt ${#pids[@]} ]; do
    for child in $(pgrep -P "${pids[$i]}" 2>/dev/null || true); do pids+=("$child"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}
pss_mb() {
  local total=0 pid k
  for pid in $(family); do
    k=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${k:-0}))
  done
  awk -v k="$total" 'BEGIN {printf "%.0f MB", k / 1024}'
}
# USS and PSS of all processes, then the USS of each kind of process, and
# how many web processes there are.
memory() {
  local pid
  for pid in $(family); do
    awk -v pid="$pid" 'FNR == 1 && FILENAME ~ /stat$/ {n = $2; gsub(/[()]/, "", n); name = n; next}
      /^Pss:/ {pss = $2} /^Private_(Clean|Dirty):/ {uss += $2}
      END {print name, uss, pss}' "/proc/$pid/stat" "/proc/$pid/smaps_rollup" 2>/dev/null || true
  done | awk '
    {uss += $2; pss += $3; by[$1] += $2; count[$1]++}
    END {
      printf "USS %.1f MiB, PSS %.1f MiB (USS:", uss / 1024, pss / 1024
      for (n in by) printf " %s x%d %.1f MiB;", n, count[n], by[n] / 1024
      printf ")"
    }'
}
# Ticks per process as "pid name ticks" lines.
ticks_by_process() {
  local pid
  for pid in $(family); do
    awk -v pid="$pid" '{n = $2; gsub(/[()]/, "", n); print pid, n, $14 + $15}' "/proc/$pid/stat" 2>/dev/null || true
  done
}
cpu_over() {  # seconds -> percent of one core, all processes, then by process name
  local hz
  hz=$(getconf CLK_TCK)
  ticks_by_process >"$work/cpu-a"
  sleep "$1"
  ticks_by_process >"$work/cpu-b"
  awk -v hz="$hz" -v s="$1" '
    NR == FNR {a[$1] = $3; next}
    {d = $3 - ($1 in a ? a[$1] : 0); by[$2] += d; all += d}
    END {
      printf "%.2f %%", all / hz / s * 100
      sep = " ("
      for (n in by) if (by[n] > 0) {printf "%s%s %.2f %%", sep, n, by[n] / hz / s * 100; sep = ", "}
      if (sep == ", ") printf ")"
    }' "$work/cpu-a" "$work/cpu-b"
}
window_gone() {  # name, seconds
  for _ in $(seq $(($2 * 10))); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# The HUD sits bottom-right; the probe watches a little more than its card.
hud_region=(1480 680 440 400)
overlay_region=(460 300 1000 700)

if [[ $parts == *" latency "* ]]; then
echo "== due second -> HUD card painted"
latencies=()
for i in $(seq "$samples"); do
  due=$(($(date +%s) + 6))
  prepare builtin-cervical hud "$due"
  start_app
  # When the window maps, to tell the native side's share from the page's.
  (
    for _ in $(seq 1000); do
      if xdotool search --onlyvisible --name "^Morvanith Reminder$" >/dev/null 2>&1; then date +%s.%N; exit 0; fi
      sleep 0.02
    done
  ) >"$work/mapped" &
  watcher=$!
  if seen=$("$work/probe" "${hud_region[@]}" 20); then
    wait "$watcher" || true
    latency=$(awk -v s="${seen%% *}" -v d="$due" 'BEGIN {printf "%.3f", s - d}')
    mapped=$(awk -v m="$(cat "$work/mapped")" -v d="$due" 'BEGIN {printf "%.3f", m - d}')
    latencies+=("$latency")
    echo "sample $i: ${latency} s (window mapped after ${mapped} s)"
  else
    kill "$watcher" 2>/dev/null || true
    echo "sample $i: no card within 20 s"
  fi
  stop_app
done
printf '%s\n' "${latencies[@]}" | sort -n | awk '{a[NR] = $1} END {if (NR) printf "median of %d: %.3f s (min %.3f, max %.3f)\n", NR, (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2), a[1], a[NR]}'

fi

if [[ $parts == *" run "* ]]; then
echo "== no window, a guided HUD run, after it closed"
due=$(($(date +%s) + 50))
prepare builtin-cervical hud "$due"
start_app
sleep 12
echo "PSS, no window: $(pss_mb)"
echo "CPU, no window, 30 s: $(cpu_over 30)"
seen=$("$work/probe" "${hud_region[@]}" 30) || { echo "the HUD did not show"; exit 1; }
sleep 1
echo "PSS, HUD card shown: $(pss_mb)"
read -r _ x y <<<"$seen"
xdotool mousemove "$x" "$y" click 1
sleep 1
echo "CPU, guided HUD run, 30 s: $(cpu_over 30)"
echo "PSS, guided HUD run: $(pss_mb)"
window_gone "^Morvanith Reminder$" 40 || echo "the HUD did not close after its run"
sleep 30
echo "PSS, 30 s after the HUD closed: $(pss_mb)"
echo "CPU, 30 s after the HUD closed, over 30 s: $(cpu_over 30)"
stop_app

fi

if [[ $parts == *" windows "* ]]; then
echo "== memory: the HUD alone, then the HUD and the dashboard"
due=$(($(date +%s) + 6))
prepare builtin-cervical hud "$due"
start_app
"$work/probe" "${hud_region[@]}" 30 >/dev/null || { echo "the HUD did not show"; exit 1; }
sleep 5
echo "HUD alone: $(memory)"
# A second start opens the dashboard in the running program.
"$prog" >>"$work/app.log" 2>&1 || true
for _ in $(seq 300); do
  xdotool search --onlyvisible --name " Morvanith$" >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool search --onlyvisible --name " Morvanith$" >/dev/null 2>&1 || { echo "the dashboard did not open"; exit 1; }
sleep 8
echo "HUD and dashboard: $(memory)"
stop_app
fi

if [[ $parts == *" overlay "* ]]; then
echo "== the overlay's countdown"
due=$(($(date +%s) + 6))
prepare builtin-breathing overlay "$due"
start_app
"$work/probe" "${overlay_region[@]}" 30 >/dev/null || { echo "the overlay did not show"; exit 1; }
sleep 1
echo "CPU, overlay countdown, 30 s: $(cpu_over 30)"
echo "PSS, overlay shown: $(pss_mb)"
stop_app
fi
