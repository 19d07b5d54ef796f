#!/usr/bin/env python3
"""Runs the battery for scripts/compare.sh and prints the table.

Every program gets the same desktop (its own Xvfb with a window manager and a
tray host, a private session bus and folders), the same steps at the same
seconds after launch, the same windows (none but the tray icon at rest, then
its main window, then a reminder) and the same sampling. Every figure covers
all processes of a program: the one started and its descendants, and
whatever its private session bus started for it."""
import argparse, ctypes, json, math, os, random, shutil, signal, statistics, subprocess, sys, tempfile, time

CLK = os.sysconf("SC_CLK_TCK")


def children_map():
    kids = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                s = f.read()
            ppid = int(s[s.rindex(")") + 2:].split()[1])
            kids.setdefault(ppid, []).append(int(d))
        except (OSError, ValueError):
            pass
    return kids


def tree(roots, skip_roots=()):
    kids, out, todo = children_map(), [], list(roots)
    while todo:
        p = todo.pop()
        if p not in skip_roots:
            out.append(p)
        todo.extend(kids.get(p, []))
    return out


def read_mem(pid):
    uss = pss = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            k, _, v = line.partition(":")
            if k in ("Private_Clean", "Private_Dirty"):
                uss += int(v.split()[0])
            elif k == "Pss":
                pss += int(v.split()[0])
    return uss, pss


def threads(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        s = f.read()
    fields = s[s.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


class Session:
    """Xvfb, a session bus and private folders for one program's run; with
    `desktop`, also a window manager (openbox) and an XEmbed tray host
    (trayer) in the dock at the top, as a desktop session has. All three
    programs show their tray icon the same way there: with no
    StatusNotifier host on the bus, their indicator libraries fall back to
    an XEmbed icon. Neither belongs to the program: they are not counted."""

    def __init__(self, desktop=False):
        self.home = tempfile.mkdtemp(prefix="mv-compare-")
        self.start_x()
        env = dict(os.environ)
        env.update(HOME=self.home, DISPLAY=self.display, XDG_CONFIG_HOME=f"{self.home}/.config",
                   XDG_DATA_HOME=f"{self.home}/.local/share", XDG_CACHE_HOME=f"{self.home}/.cache",
                   XDG_STATE_HOME=f"{self.home}/.local/state", XDG_RUNTIME_DIR=f"{self.home}/run",
                   NO_AT_BRIDGE="1", LC_ALL="C.UTF-8")
        env.pop("WAYLAND_DISPLAY", None)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=env, capture_output=True, text=True, check=True).stdout.split()
        env["DBUS_SESSION_BUS_ADDRESS"], self.bus_pid = out[0], int(out[1])
        # A stand-in system bus: Safe Eyes does not start its timers without
        # one (it watches for suspend there), and none runs in a container.
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=env, capture_output=True, text=True, check=True).stdout.split()
        env["DBUS_SYSTEM_BUS_ADDRESS"], self.system_bus_pid = out[0], int(out[1])
        self.env, self.proc, self.desk = env, None, []
        self.embedded = set()
        if desktop:
            try:
                self.start_desktop()
            except BaseException:
                self.close()
                raise

    def start_x(self):
        """An Xvfb of our own, on a display number that no server answers on.
        Xvfb's own choice (-displayfd) only looks for lock files, and some
        servers (nested compositors' Xwayland, other test desktops) keep
        none: a client would then reach someone else's display."""
        rng = random.Random()
        for _ in range(50):
            n = rng.randrange(200, 900)
            env = dict(os.environ, DISPLAY=f":{n}")
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}") or answers(env):
                continue
            self.xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if eventually(lambda: self.xvfb.poll() is not None or answers(env), 20) and self.xvfb.poll() is None:
                self.display = f":{n}"
                return
            self.xvfb.kill()
            self.xvfb.wait()
        raise RuntimeError("no X server of our own could start")

    def start_desktop(self):
        quiet = dict(env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.desk.append(subprocess.Popen(["openbox", "--sm-disable"], **quiet))
        if not eventually(lambda: "window id #" in self.xprop_root("_NET_SUPPORTING_WM_CHECK"), 10):
            raise RuntimeError("the window manager did not start")
        self.desk.append(subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                           "--height", "24", "--SetDockType", "true"], **quiet))
        if not eventually(lambda: selection_owned(self.display, "_NET_SYSTEM_TRAY_S0"), 20):
            raise RuntimeError("the tray host did not start")

    def xprop_root(self, prop):
        return subprocess.run(["xprop", "-root", prop], env=self.env, capture_output=True, text=True).stdout

    def start(self, argv):
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def pids(self):
        roots = [self.proc.pid] if self.proc and self.proc.poll() is None else []
        buses = (self.bus_pid, self.system_bus_pid)
        return tree(roots + list(buses), skip_roots=buses)

    def windows(self):
        """Visible windows of the program's processes (a program may show its
        windows from a process of its own), but for its tray icon: a window
        embedded in the tray host (it carries _XEMBED_INFO)."""
        if not self.proc or self.proc.poll() is not None:
            return []
        out = []
        for pid in tree([self.proc.pid]):
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=self.env,
                               capture_output=True, text=True)
            out += r.stdout.split()
        return [w for w in out if not self.is_embedded(w)]

    def is_embedded(self, wid):
        if wid not in self.embedded:
            r = subprocess.run(["xprop", "-id", wid, "_XEMBED_INFO"], env=self.env, capture_output=True, text=True)
            if "=" not in r.stdout:
                return False
            self.embedded.add(wid)
        return True

    def wait_window(self, secs, since=None):
        end = time.monotonic() + secs
        while time.monotonic() < end:
            if self.windows():
                return time.monotonic()
            time.sleep(0.01)
        return None

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def memory(self):
        # A program that is not running gives no sample, not a zero one.
        if not self.running():
            return None, None, None, None
        uss = pss = thr = 0
        for p in self.pids():
            try:
                u, s = read_mem(p)
                uss, pss, thr = uss + u, pss + s, thr + threads(p)
            except OSError:
                pass
        return uss / 1024, pss / 1024, thr, len(self.pids())

    def ticks(self):
        total = 0
        for p in self.pids():
            try:
                total += cpu_ticks(p)
            except OSError:
                pass
        return total

    def cpu(self, secs):
        if not self.running():
            return None
        a, t = self.ticks(), time.monotonic()
        time.sleep(secs)
        return 100.0 * (self.ticks() - a) / CLK / (time.monotonic() - t)

    def wait_quiet(self, limit=20.0):
        """Launch to the first 300 ms in which the program used under 3 % of a core."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            a, t = self.ticks(), time.monotonic()
            time.sleep(0.3)
            if (self.ticks() - a) / CLK < 0.009:
                return t - self.t0
        return None

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        # Whatever it left behind in its tree.
        for p in tree([self.proc.pid]) if self.proc else []:
            try:
                os.kill(p, signal.SIGKILL)
            except OSError:
                pass

    def close(self):
        self.stop()
        for p in tree([self.bus_pid, self.system_bus_pid]):
            try:
                os.kill(p, signal.SIGTERM)
            except OSError:
                pass
        for d in getattr(self, "desk", []):
            d.terminate()
            d.wait()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def eventually(pred, secs):
    end = time.monotonic() + secs
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(0.05)
    return False


def answers(env):
    return subprocess.run(["xprop", "-root", "-len", "0", "_NET_SUPPORTING_WM_CHECK"], env=env,
                          capture_output=True).returncode == 0


def selection_owned(display, name):
    """Whether a client owns the selection (a tray host owns _NET_SYSTEM_TRAY_S<screen>)."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XGetSelectionOwner.restype = ctypes.c_ulong
    x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x.XOpenDisplay(display.encode())
    if not d:
        return False
    try:
        return x.XGetSelectionOwner(d, x.XInternAtom(d, name.encode(), 0)) != 0
    finally:
        x.XCloseDisplay(d)


def close_windows(s):
    """Closes the program's windows as a user does: the window manager's
    close (WM_DELETE_WINDOW), not by destroying them."""
    for w in s.windows():
        subprocess.run(["wmctrl", "-i", "-c", w], env=s.env, stderr=subprocess.DEVNULL)


def plant_timer(data, due):
    """One reminder due at `due`; the others get fresh timers at start."""
    os.makedirs(data, mode=0o700, exist_ok=True)
    entry = {"next_fire_ts": due, "snoozed": False, "last_fixed_minute_key": None}
    state = {"saved_at_ts": int(time.time()) - 60, "dnd_until_ts": None, "entries": {"builtin-eye-rest": entry}}
    with open(os.path.join(data, "scheduler_state.json"), "w") as f:
        json.dump(state, f)


def quiet_safeeyes(home):
    """Safe Eyes pauses itself on a desk without input (an Xvfb always is):
    its smart pause goes off in the run's private configuration."""
    defaults = "/usr/lib/python3/dist-packages/safeeyes/config"
    # It lays out its style sheet only when it finds no configuration.
    shutil.copytree(defaults, f"{home}/.config/safeeyes")
    config = json.load(open(f"{defaults}/safeeyes.json"))
    for plugin in config["plugins"]:
        if plugin["id"] == "smartpause":
            plugin["enabled"] = False
    with open(f"{home}/.config/safeeyes/safeeyes.json", "w") as f:
        json.dump(config, f)


class Timeline:
    """Seconds after launch at which each step starts, the same for every
    program, so that every figure covers the same span and the same windows.
    Morvanith's reminder is planted for `reminder` (it cannot be asked for from
    outside); the peers are asked for theirs then."""

    def __init__(self, cpu_secs):
        self.rest = 14  # after Morvanith's automatic update check (10 s)
        self.main = self.rest + cpu_secs + 1
        self.main_sample = self.main + 10
        self.close = self.main_sample + cpu_secs + 1
        self.after = self.close + 30
        # Late enough that Morvanith readies its window process (3 s ahead)
        # after the figures 30 s after the last window.
        self.reminder = self.after + 12


REMINDER_CPU_SECS = 10  # inside Safe Eyes' 15 s short break


def run_program(p, cpu_secs):
    """One program through the battery, in one launch: at rest with only its
    tray icon; its main window open; 30 s after that closed; a reminder."""
    r, s, tl = {}, Session(desktop=True), Timeline(cpu_secs)

    def at(offset):
        late = time.monotonic() - (s.t0 + offset)
        if late > 1:
            print(f"[compare] {p['name']}: {late:.1f} s late for the step at {offset} s", file=sys.stderr)
        time.sleep(max(0, -late))

    try:
        if p.get("prepare"):
            p["prepare"](s)
        launched = time.time()
        due = math.ceil(launched + tl.reminder)
        if p.get("plant"):
            p["plant"](s, due)
        s.start(p["argv"])
        r["ready"] = s.wait_quiet()
        # Only the tray icon at rest: a window shown at launch is closed.
        time.sleep(1)
        close_windows(s)
        at(tl.rest)
        r["uss_rest"], r["pss_rest"], r["thr_rest"], r["procs_rest"] = s.memory()
        r["cpu_rest"] = s.cpu(cpu_secs)

        at(tl.main)
        asked = time.monotonic()
        subprocess.run(p["main"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        t = s.wait_window(20)
        r["main_delay"] = t - asked if t else None
        at(tl.main_sample)
        r["uss_main"], r["pss_main"], r["thr_main"], _ = s.memory()
        r["cpu_main"] = s.cpu(cpu_secs) if t else None

        at(tl.close)
        close_windows(s)
        at(tl.after)
        r["uss_after"], r["pss_after"], r["thr_after"], r["procs_after"] = s.memory()

        if p.get("reminder"):
            at(tl.reminder)
            asked = time.monotonic()
            subprocess.run(p["reminder"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        else:
            # The planted second, on the clock the windows are timed with.
            asked = s.t0 + (due - launched)
            at(asked - s.t0 - 1)
        t = s.wait_window(20)
        r["popup_delay"] = t - asked if t else None
        if t:
            time.sleep(3)
            r["uss_popup"], r["pss_popup"], r["thr_popup"], _ = s.memory()
            r["cpu_popup"] = s.cpu(REMINDER_CPU_SECS)
    finally:
        s.close()
    return r


def programs(morvanith):
    def plant(s, due):
        plant_timer(os.path.join(s.env["XDG_DATA_HOME"], "io.morvanith.app"), due)

    return {
        # The dashboard opens as a second start asks the running program.
        "morvanith": dict(name="morvanith", argv=[morvanith, "--minimized"], plant=plant, main=[morvanith]),
        # Its main window (the timers) and a rest break, through its own control interface.
        "workrave": dict(name="workrave", argv=["workrave"], main=WORKRAVE_CONTROL + ["org.workrave.ControlInterface.OpenMain"],
                         reminder=WORKRAVE_CONTROL + ["org.workrave.ControlInterface.RestBreak"]),
        # Its one window is its settings.
        "safeeyes": dict(name="safeeyes", argv=["safeeyes"], prepare=lambda s: quiet_safeeyes(s.home),
                         main=["safeeyes", "--settings"], reminder=["safeeyes", "--take-break"]),
    }


# Workrave's own control interface: a method name follows.
WORKRAVE_CONTROL = ["gdbus", "call", "--session", "--dest", "org.workrave.Workrave",
                    "--object-path", "/org/workrave/Workrave/UI", "--method"]

ROWS = [("ready", "launch → quiet (s)"),
        ("uss_rest", "at rest, tray icon only: USS MiB"), ("pss_rest", "at rest, tray icon only: PSS MiB"),
        ("thr_rest", "at rest, tray icon only: threads"), ("procs_rest", "at rest, tray icon only: processes"),
        ("cpu_rest", "at rest, tray icon only: CPU % of a core"),
        ("main_delay", "asked → main window (s)"),
        ("uss_main", "main window open: USS MiB"), ("pss_main", "main window open: PSS MiB"),
        ("thr_main", "main window open: threads"), ("cpu_main", "main window open: CPU % of a core"),
        ("uss_after", "30 s after it closed: USS MiB"), ("pss_after", "30 s after it closed: PSS MiB"),
        ("thr_after", "30 s after it closed: threads"), ("procs_after", "30 s after it closed: processes"),
        ("popup_delay", "due/asked → reminder window (s)"),
        ("uss_popup", "reminder on screen: USS MiB"), ("pss_popup", "reminder on screen: PSS MiB"),
        ("thr_popup", "reminder on screen: threads"),
        ("cpu_popup", f"reminder on screen: CPU % of a core over {REMINDER_CPU_SECS} s")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--morvanith", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--cpu-secs", type=float, default=60)
    ap.add_argument("--only", default="morvanith,workrave,safeeyes")
    a = ap.parse_args()
    specs = programs(a.morvanith)
    names = a.only.split(",")
    results = {n: [] for n in names}
    for rnd in range(a.rounds):
        for n in (names if rnd % 2 == 0 else list(reversed(names))):
            print(f"[compare] round {rnd + 1}: {n}", file=sys.stderr, flush=True)
            results[n].append(run_program(specs[n], a.cpu_secs))

    def med(n, k):
        v = [r[k] for r in results[n] if r.get(k) is not None]
        return statistics.median(v) if v else None

    fmt = lambda v: "–" if v is None else (f"{v:.2f}" if isinstance(v, float) else str(v))
    print(f"medians of {a.rounds} round(s) of one run, programs alternating; each on the same desktop "
          f"(openbox, trayer); CPU over {a.cpu_secs:g} s at rest and with the main window open")
    cols = names + [f"{n}/{names[0]}" for n in names[1:]]
    print("| figure | " + " | ".join(cols) + " |")
    print("|---|" + "---|" * len(cols))
    for k, label in ROWS:
        vals = [med(n, k) for n in names]
        if all(v is None for v in vals):
            continue
        ratios = [fmt(v / vals[0]) if v is not None and vals[0] else "–" for v in vals[1:]]
        print(f"| {label} | " + " | ".join([fmt(v) for v in vals] + ratios) + " |")


if __name__ == "__main__":
    main()
