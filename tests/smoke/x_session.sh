# A private desktop session for the scripts that run the real program: an
# Xvfb on a display nobody uses and a session bus. Sourced; the script
# defines fail() and $work (a scratch folder) first.
#   start_x_session FIRST_DISPLAY SCREEN   exports DISPLAY and DBUS_SESSION_BUS_ADDRESS
#   end_x_session                          stops both (from the script's clean-up)
xvfb_pid=""
bus_pid=""

start_x_session() {
  local first=$1 screen=$2 display="" n
  for n in $(seq "$first" $((first + 69))); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
  done
  [ -n "$display" ] || fail "no free display number"
  Xvfb ":$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  [ -e "/tmp/.X11-unix/X$display" ] || fail "Xvfb did not start"
  export DISPLAY=":$display"
  # The daemon leads a process group of its own, with whatever it starts on
  # demand (the accessibility bus): end_x_session ends the whole group.
  { read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(HOME="$work" dbus-daemon --session --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS
}

end_x_session() {
  if [ -n "$bus_pid" ]; then kill -- "-$bus_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  bus_pid=""
  xvfb_pid=""
}
