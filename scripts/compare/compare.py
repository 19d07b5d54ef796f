#!/usr/bin/env python3
"""Runs the battery for scripts/compare.sh and prints the table.

Every figure covers all processes of a program: the one started and its
descendants, and whatever its private session bus started for it."""
import argparse, json, os, shutil, signal, statistics, subprocess, sys, tempfile, time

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
    """Xvfb, a session bus and private folders for one program's run."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="mv-compare-")
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                     pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        self.display = ":" + os.read(r, 16).decode().strip()
        os.close(r)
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
        self.env, self.proc = env, None

    def start(self, argv):
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def pids(self):
        roots = [self.proc.pid] if self.proc and self.proc.poll() is None else []
        buses = (self.bus_pid, self.system_bus_pid)
        return tree(roots + list(buses), skip_roots=buses)

    def windows(self):
        """Visible windows of the program's processes (a program may show its
        windows from a process of its own)."""
        if not self.proc or self.proc.poll() is not None:
            return []
        out = []
        for pid in tree([self.proc.pid]):
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=self.env,
                               capture_output=True, text=True)
            out += r.stdout.split()
        return out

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
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def close_windows(s):
    for w in s.windows():
        subprocess.run(["xdotool", "windowclose", w], env=s.env, stderr=subprocess.DEVNULL)


def plant_timer(data, due):
    """One reminder due at `due`; the others get fresh timers at start."""
    os.makedirs(data, mode=0o700, exist_ok=True)
    entry = {"next_fire_ts": due, "snoozed": False, "last_fixed_minute_key": None}
    state = {"saved_at_ts": int(time.time()) - 60, "dnd_until_ts": None, "entries": {"builtin-eye-rest": entry}}
    with open(os.path.join(data, "scheduler_state.json"), "w") as f:
        json.dump(state, f)


def run_morvanith(exe, cpu_secs):
    r, s = {}, Session()
    try:
        s.start([exe])
        t = s.wait_window(20)
        r["first_window"] = t - s.t0 if t else None
        r["ready"] = s.wait_quiet()
        time.sleep(max(0, 10 - (time.monotonic() - s.t0)))
        r["uss_dash"], r["pss_dash"], r["thr_dash"], _ = s.memory()
        r["cpu_dash"] = s.cpu(cpu_secs)
        close_windows(s)
        time.sleep(30)
        r["uss_after"], r["pss_after"], r["thr_after"], r["procs_after"] = s.memory()
        s.stop()
        data = os.path.join(s.env["XDG_DATA_HOME"], "io.morvanith.app")
        # Far enough off that the measurements at rest (taken after the
        # automatic update check, 10 s after start) end before the program
        # gets ready for the reminder's window (3 s ahead of it).
        due = int(time.time()) + 25
        plant_timer(data, due)
        s.start([exe, "--minimized"])
        r["ready_min"] = s.wait_quiet()
        time.sleep(max(0, 14 - (time.monotonic() - s.t0)))
        r["uss_rest"], r["pss_rest"], r["thr_rest"], r["procs_rest"] = s.memory()
        r["cpu_rest"] = s.cpu(min(cpu_secs, 4))
        t = s.wait_window(20)
        r["popup_delay"] = (time.time() - (time.monotonic() - t)) - due if t else None
        time.sleep(3)
        r["uss_popup"], r["pss_popup"], r["thr_popup"], _ = s.memory()
    finally:
        s.close()
    return r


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


def run_peer(name, argv, break_cmd, cpu_secs, prepare=None):
    r, s = {}, Session()
    try:
        if prepare:
            prepare(s.home)
        s.start(argv)
        t = s.wait_window(10)
        r["first_window"] = t - s.t0 if t else None
        r["ready"] = s.wait_quiet()
        time.sleep(max(0, 10 - (time.monotonic() - s.t0)))
        r["uss_rest"], r["pss_rest"], r["thr_rest"], r["procs_rest"] = s.memory()
        r["cpu_rest"] = s.cpu(cpu_secs)
        if break_cmd:
            close_windows(s)
            time.sleep(1)
            asked = time.monotonic()
            subprocess.run(break_cmd, env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
            t = s.wait_window(10)
            r["popup_delay"] = t - asked if t else None
            time.sleep(3)
            r["uss_popup"], r["pss_popup"], r["thr_popup"], _ = s.memory()
    finally:
        s.close()
    return r


# Workrave's own control interface asks it for a rest break at once.
WORKRAVE_REST_BREAK = ["gdbus", "call", "--session", "--dest", "org.workrave.Workrave",
                       "--object-path", "/org/workrave/Workrave/UI",
                       "--method", "org.workrave.ControlInterface.RestBreak"]

ROWS = [("first_window", "launch → first window (s)"), ("ready", "launch → quiet (s)"),
        ("uss_rest", "no window yet: USS MiB"), ("pss_rest", "no window yet: PSS MiB"),
        ("thr_rest", "no window yet: threads"), ("procs_rest", "no window yet: processes"),
        ("cpu_rest", "at rest: CPU % of a core"),
        ("uss_dash", "dashboard open: USS MiB"), ("pss_dash", "dashboard open: PSS MiB"),
        ("thr_dash", "dashboard open: threads"), ("cpu_dash", "dashboard open: CPU % of a core"),
        ("uss_popup", "reminder on screen: USS MiB"), ("pss_popup", "reminder on screen: PSS MiB"),
        ("popup_delay", "due/asked → reminder window (s)"),
        ("uss_after", "30 s after last window: USS MiB"), ("pss_after", "30 s after last window: PSS MiB"),
        ("thr_after", "30 s after last window: threads"), ("procs_after", "30 s after last window: processes")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--morvanith", required=True)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--cpu-secs", type=float, default=60)
    ap.add_argument("--only", default="morvanith,workrave,safeeyes")
    a = ap.parse_args()
    programs = {
        "morvanith": lambda: run_morvanith(a.morvanith, a.cpu_secs),
        "workrave": lambda: run_peer("workrave", ["workrave"], WORKRAVE_REST_BREAK, a.cpu_secs),
        "safeeyes": lambda: run_peer("safeeyes", ["safeeyes"], ["safeeyes", "--take-break"], a.cpu_secs,
                                     prepare=quiet_safeeyes),
    }
    names = a.only.split(",")
    results = {n: [] for n in names}
    for rnd in range(a.rounds):
        for n in (names if rnd % 2 == 0 else list(reversed(names))):
            print(f"[compare] round {rnd + 1}: {n}", file=sys.stderr, flush=True)
            results[n].append(programs[n]())

    def med(n, k):
        v = [r[k] for r in results[n] if r.get(k) is not None]
        return statistics.median(v) if v else None

    fmt = lambda v: "–" if v is None else (f"{v:.2f}" if isinstance(v, float) else str(v))
    print(f"medians of {a.rounds} round(s), CPU over {a.cpu_secs:g} s")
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
