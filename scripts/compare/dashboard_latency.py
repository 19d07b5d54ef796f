#!/usr/bin/python3
"""How long the real dashboard keeps a user waiting: from a real click (X
input through xdotool) to the first frame on screen that shows the result,
read back from the X server's pixels. A benchmark, not a test; it prints
medians.

  history   The statistics history at its caps (400 days, 60 log items a
            day): a click on "+150 ml" on the overview to the new figure; a
            task's switch on the schedule to the switch drawn in its new
            state; a hand log saved on analytics to the new figures; a click
            on the analytics tab to the tab drawn.
  tasks     N custom reminders beside the catalogue (--tasks 200,1000): a
            click on the schedule tab to the tab drawn, and how long the
            accessibility bus waits for answers from the page while the tab
            is open (the slowest of a second's worth of queries).

Each run starts the program under its own Xvfb, private HOME, session bus and
accessibility bus, finds the controls through the accessibility tree, and
ends everything it started.
  python3 scripts/compare/dashboard_latency.py --morvanith build/release/src/app/morvanith history
"""
import argparse, ctypes, re, datetime, json, os, signal, statistics, subprocess, sys, time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import CLK, Session, tree  # noqa: E402

DAYS = 400
LOGS_PER_DAY = 60
KINDS = ["eye_rest", "cervical", "wrist", "upper_back", "standing", "kegel", "calf_raise", "breathing",
         "micro_check", "chair_squat", "hip_flexor", "thoracic_rotation", "ankle_pump"]


# ---- the stores --------------------------------------------------------------------


def full_day(key, i):
    day = {"date": key, "water_ml": 800 + (i * 131) % 1800, "completed_total": 20 + i % 9}
    for k in KINDS:
        day[f"{k}_count"] = (i * 7 + len(k)) % 6
    day.update(custom_count=i % 3, active_seconds_trained=600 + (i * 37) % 900,
               hourly_counts=[(h + i) % 5 if 8 <= h <= 22 else 0 for h in range(24)],
               logs=[{"time": f"{8 + n % 14:02d}:{n * 7 % 60:02d}", "kind": KINDS[n % 8], "title": "Session",
                      "mode_name": None, "duration_secs": 45, "water_ml": 0} for n in range(LOGS_PER_DAY)],
               progress_ledger={"hydration": {"value": 1500, "checkins": 7, "last_logged_at": "18:00"}})
    return day


def full_history():
    today = datetime.date.today()
    keys = [(today - datetime.timedelta(days=i)).isoformat() for i in range(DAYS)]
    history = {k: full_day(k, i) for i, k in enumerate(sorted(keys))}
    # Today starts without water, so that every "+150 ml" of a run changes the
    # figure (it stops at the goal, 2000 ml).
    history[today.isoformat()].update(water_ml=0, progress_ledger={})
    return history


def custom_task(n):
    return {"id": f"custom-bench{n:05d}", "title": f"Rule {n}", "subtitle": "Stand and stretch", "builtin": False,
            "kind": "custom", "icon": "bell", "enabled": n % 2 == 0,
            "trigger": {"type": "interval", "every_minutes": 30 + n % 90, "reset_on_idle": True},
            "popup_intensity": "hud", "sound": "mute", "selected_mode_id": None, "custom_workout": None,
            "water_ml_step": None, "daily_goal": None, "custom_training": None}


def write_stores(s, history=None, tasks=None):
    data = os.path.join(s.env["XDG_DATA_HOME"], "io.morvanith.app")
    os.makedirs(data, mode=0o700, exist_ok=True)
    stores = {"settings.json": {"language": "en"}}
    if history is not None:
        stores["stats.json"] = history
    if tasks is not None:
        stores["tasks.json"] = tasks
    for name, value in stores.items():
        with open(os.path.join(data, name), "w") as f:
            json.dump(value, f)
    return os.path.getsize(os.path.join(data, "stats.json")) if history is not None else 0


# ---- the screen --------------------------------------------------------------------


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Pixels of the X server ($DISPLAY), a rectangle at a time."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("cannot open the display")
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def grab(self, rect):
        # Within the root window (1920x1080), or the server refuses the request.
        x, y = max(0, rect[0]), max(0, rect[1])
        w, h = min(rect[0] + rect[2], 1920) - x, min(rect[1] + rect[3], 1080) - y
        if w <= 0 or h <= 0:
            raise RuntimeError(f"nothing of {rect} is on screen")
        img = self.x.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            return b""
        data = ctypes.string_at(img.contents.data, img.contents.bytes_per_line * img.contents.height)
        self.x.XFree(img.contents.data)
        self.x.XFree(img)
        return data

    def close(self):
        self.x.XCloseDisplay(self.dpy)


# ---- the accessibility tree ------------------------------------------------------------


class Tree:
    def __init__(self, pyatspi):
        self.pyatspi = pyatspi

    def app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                a = desktop.getChildAtIndex(i)
                if a is not None and a.name == "morvanith":
                    return a
            except Exception:
                continue
        return None

    def find(self, match):
        """The first node, in document order, for which match(role, name) holds."""
        app = self.app()
        stack = [app] if app is not None else []
        while stack:
            node = stack.pop()
            try:
                role, name, count = node.getRoleName(), node.name or "", node.childCount
            except Exception:
                continue
            if match(role, name):
                return node
            for i in range(count - 1, -1, -1):
                try:
                    child = node.getChildAtIndex(i)
                except Exception:
                    child = None
                if child is not None:
                    stack.append(child)
        return None

    def wait(self, what, match, timeout=120.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            node = self.find(match)
            if node is not None:
                return node
            time.sleep(0.2)
        raise RuntimeError(f"{what} never showed")

    def shown(self, node):
        """The node's rectangle once the page has scrolled it into view."""
        try:
            node.queryComponent().scrollTo(self.pyatspi.SCROLL_ANYWHERE)
            time.sleep(0.3)
        except Exception:
            pass
        return self.rect(node)

    def rect(self, node):
        e = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height


def button(name):
    return lambda role, n: n == name and role in ("push button", "toggle button", "switch", "check box")


def tab(label):
    """A sidebar tab, whose name may carry a count ("Schedule 5")."""
    return lambda role, n: role == "push button" and re.fullmatch(re.escape(label) + r"\s*\d*", n) is not None


# ---- one program on its own desktop -----------------------------------------------------


def new_session():
    """A Session whose X server is up. With several X servers starting at once
    on the machine, one may take the number another just gave and end."""
    for _ in range(5):
        s = Session()
        end = time.monotonic() + 20
        while s.xvfb.poll() is None and time.monotonic() < end:
            if subprocess.run(["xdpyinfo"], env=s.env, capture_output=True).returncode == 0:
                time.sleep(0.5)
                if s.xvfb.poll() is None:
                    return s
            time.sleep(0.2)
        s.close()
    raise RuntimeError("no X server would start")


class Bench:
    def __init__(self, exe):
        self.s = new_session()
        self.exe = exe
        self.a11y = None
        self.tree = None
        self.screen = None

    def start(self):
        env = self.s.env
        env.pop("NO_AT_BRIDGE", None)
        os.environ["DISPLAY"] = env["DISPLAY"]
        self.screen = Screen()
        self.a11y = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[k] = env[k]
        os.environ.pop("NO_AT_BRIDGE", None)
        time.sleep(0.5)
        import pyatspi  # connects through the buses just started

        self.tree = Tree(pyatspi)
        self.s.start([self.exe])
        self.tree.wait("the dashboard", button("Overview"))
        self.quiet()

    def quiet(self, limit=60.0):
        """Until the program's processes have used under 3 % of a core for 400 ms."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            a = self.s.ticks()
            time.sleep(0.4)
            if (self.s.ticks() - a) / CLK < 0.012:
                return
        print("  (the program never went quiet)", flush=True)

    def click(self, rect):
        x, y, w, h = rect
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1",
                        "mousemove", "2", "1070"], env=self.s.env, check=True)

    def hover_away(self):
        subprocess.run(["xdotool", "mousemove", "2", "1070"], env=self.s.env, check=True)

    def click_to_change(self, target, region, before=None, also_not=(), timeout=30.0):
        """Milliseconds from a click on `target` to the first frame in which
        `region` differs from `before` (what it shows now, when not given) and
        from `also_not`."""
        if before is None:
            before = self.screen.grab(region)
        t0 = time.monotonic()
        self.click(target)
        while time.monotonic() - t0 < timeout:
            now = self.screen.grab(region)
            if now != before and now not in also_not:
                return (time.monotonic() - t0) * 1000
            time.sleep(0.002)
        return None

    def close(self):
        if self.screen:
            self.screen.close()
        self.s.close()
        if self.a11y:
            for p in tree([self.a11y.pid]):
                try:
                    os.kill(p, signal.SIGTERM)
                except OSError:
                    pass
            self.a11y.wait()


def main_area(b):
    """The page's main area: right of the sidebar, to the window's edge."""
    nav = b.tree.rect(b.tree.wait("the sidebar", button("Overview")))
    frame = b.tree.app().getChildAtIndex(0)
    fx, fy, fw, fh = b.tree.rect(frame)
    left = nav[0] + nav[2] + 16
    return left, fy + 40, fx + fw - left - 16, fh - 60


def summary(name, values, goal):
    got = [v for v in values if v is not None]
    if not got:
        return f"{name}: no sample"
    med = statistics.median(got)
    return (f"{name}: median {med:.0f} ms (min {min(got):.0f}, max {max(got):.0f}, n={len(got)}"
            f"{', ' + str(len(values) - len(got)) + ' timed out' if len(got) < len(values) else ''}) "
            f"goal <= {goal} ms: {'met' if med <= goal else 'NOT met'}")


def report(line):
    print(line, flush=True)


def open_tab(b, label, ready):
    b.click(b.tree.rect(b.tree.wait(f'the tab "{label}"', tab(label))))
    node = b.tree.wait(f"the {label} tab", ready)
    b.quiet()
    return node


def history_run(exe, samples):
    b = Bench(exe)
    try:
        size = write_stores(b.s, history=full_history())
        print(f"history: {DAYS} days x {LOGS_PER_DAY} log items, stats.json {size / 1048576:.1f} MiB", flush=True)
        b.start()
        print(f"  window {b.tree.rect(b.tree.app().getChildAtIndex(0))}, main area {main_area(b)}", flush=True)

        # "+150 ml" on the overview: the water card's figure and bar, above its buttons.
        water = b.tree.shown(b.tree.wait('"+150 ml"', button("+150 ml")))
        area = main_area(b)
        card = water[0] - 24, water[1] - 110, area[0] + area[2] - water[0], 100
        print(f"  water button {water}, watching {card}", flush=True)
        times = []
        for _ in range(samples):
            times.append(b.click_to_change(water, card))
            b.quiet()
        report(summary('overview "+150 ml" -> new figure', times, 150))

        # A switch on the schedule: the switch drawn in its new state.
        open_tab(b, "Schedule", button("Cervical Reset"))
        times = []
        for _ in range(samples):
            switch = b.tree.shown(b.tree.wait("a task's switch", lambda r, n: r in ("toggle button", "switch", "check box")
                                             and n == "Cervical Reset"))
            times.append(b.click_to_change(switch, switch))
            b.quiet()
        report(summary("schedule switch -> drawn", times, 150))

        # A hand log on analytics: the figures under the header, once the form is gone.
        open_tab(b, "Analytics", button("Log Session"))
        times = []
        for _ in range(samples):
            log = b.tree.shown(b.tree.wait('"Log Session"', button("Log Session")))
            area = main_area(b)
            figures = area[0], log[1] + log[3] + 12, area[2], 160
            without_form = b.screen.grab(figures)
            b.click(log)
            save = b.tree.rect(b.tree.wait('"Save"', button("Save")))
            time.sleep(0.3)
            with_form = b.screen.grab(figures)
            times.append(b.click_to_change(save, figures, before=without_form, also_not=(with_form,)))
            b.quiet()
        report(summary("analytics hand log -> new figures", times, 150))

        # Opening the analytics tab from the overview.
        times = []
        for _ in range(samples):
            open_tab(b, "Overview", button("+150 ml"))
            target = b.tree.rect(b.tree.wait('"Analytics"', tab("Analytics")))
            times.append(b.click_to_change(target, main_area(b)))
            b.quiet()
        report(summary("open the analytics tab -> drawn", times, 300))
    finally:
        b.close()


def bus_answers(b, node, secs=5.0):
    """The slowest answer of the page to one plain accessibility query (a
    button's name and place), asked again and again over `secs`."""
    worst, end = 0.0, time.monotonic() + secs
    while time.monotonic() < end:
        t = time.monotonic()
        try:
            _ = node.name
            node.queryComponent().getExtents(b.tree.pyatspi.DESKTOP_COORDS)
        except Exception:
            pass
        worst = max(worst, (time.monotonic() - t) * 1000)
    return worst


def tasks_run(exe, count, samples):
    b = Bench(exe)
    try:
        write_stores(b.s, tasks=[custom_task(n) for n in range(count)])
        b.start()
        times, worst = [], []
        for _ in range(samples):
            open_tab(b, "Overview", button("+150 ml"))
            node = b.tree.wait('"Schedule"', tab("Schedule"))
            times.append(b.click_to_change(b.tree.rect(node), main_area(b), timeout=60))
            # As soon as it is drawn: does the page answer while the tab runs?
            worst.append(bus_answers(b, node))
            b.quiet()
        print(summary(f"{count} tasks: open the schedule tab -> drawn", times, 500), flush=True)
        print(f"{count} tasks: slowest accessibility answer with the schedule open: median "
              f"{statistics.median(worst):.0f} ms (max {max(worst):.0f})", flush=True)
    finally:
        b.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--morvanith", required=True)
    ap.add_argument("--samples", type=int, default=9, help="clicks per figure (at most 13: the water goal)")
    ap.add_argument("--tasks", default="200,1000", help="task counts for the tasks run")
    ap.add_argument("what", choices=["history", "tasks"])
    a = ap.parse_args()
    exe = os.path.realpath(a.morvanith)
    if a.what == "history":
        history_run(exe, a.samples)
    elif "," in a.tasks:
        # One process per count: the accessibility library binds to the first bus it meets.
        for count in a.tasks.split(","):
            subprocess.run([sys.executable, __file__, "--morvanith", exe, "--samples", str(a.samples),
                            "--tasks", count, "tasks"], check=False)
    else:
        tasks_run(exe, int(a.tasks), a.samples)


if __name__ == "__main__":
    main()
