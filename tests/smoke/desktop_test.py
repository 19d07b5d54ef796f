#!/usr/bin/python3
"""The real program on a private desktop, driven as a person would, through
its accessibility tree (AT-SPI): the page's buttons are pressed by their
names and its texts read back.

  desktop_test.py exports PROGRAM ARTIFACTS
      The CSV export of the analytics tab and the backup export of the
      settings tab land in the XDG download folder (a folder of the test's,
      named in user-dirs.dirs), hold what the page built, and a second export
      of each never replaces the first.

  desktop_test.py studio PROGRAM ARTIFACTS
      From a cold start (only "--minimized" running, the dashboard never
      opened), a due eye-rest reminder: "Form", then "Open in Studio" opens
      the dashboard on the eye rest in the studio, not on the overview.

  desktop_test.py unrecorded PROGRAM ARTIFACTS
      A reminder answered while its statistics cannot be saved (stats.json
      is a folder, so every save fails): the HUD stays and says, in the
      page's language (Chinese here), that the reminder was not recorded,
      with the system's reason and only a way to close; closing it closes
      the window.

  desktop_test.py paste PROGRAM ARTIFACTS CLIPBOARD_SOURCE
      Another program copies a picture (as a screenshot tool does), then a
      file (as a file manager does); Ctrl+V in a new rule's editor imports
      each into the rule's media, and the title field stays empty.
  desktop_test.py texts PROGRAM ARTIFACTS RELEASE_SERVER
      PROGRAM is the test flavour, with the page probe (page_probe.js). On
      every tab, in English and in Chinese (and in the editor of a guided
      rule), every text the page renders for a sighted user must be carried
      by a node of the accessibility tree, as its name or its text. Then
      each tab is shot at three window sizes in both languages.

  desktop_test.py update PROGRAM ARTIFACTS RELEASE_SERVER
      PROGRAM is the test flavour, whose releases come from RELEASE_SERVER on
      loopback HTTPS. Checking shows the newer version; installing shows its
      progress, replaces the executable with the signed package and the
      program restarts in place as that new executable.

  desktop_test.py update_stalls PROGRAM ARTIFACTS RELEASE_SERVER
      The same test flavour against a release server that stops sending: the
      check shows the timeout hint, not the transfer library's own words;
      quitting while a download hangs ends the program at once.

  desktop_test.py big_file PROGRAM ARTIFACTS
      A 2 GiB file (sparse) chosen in the task editor's file picker is
      refused with the size message at once, and neither the window process
      nor the web engine's processes grow by reading it.

Runs under mv_private_desktop (DISPLAY and DBUS_SESSION_BUS_ADDRESS set).
Everything it starts is ended before it returns: it adopts its orphans (the
accessibility bus, the web engine's processes) and ends them by their ids.
"""

import ctypes
import datetime
import hashlib
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import urllib.parse

PR_SET_CHILD_SUBREAPER = 36
UPDATE_VERSION = "99.0.0"


class Failure(Exception):
    pass


def log(text):
    print(f"desktop: {text}", flush=True)


def eventually(what, probe, timeout=60.0, interval=0.2):
    """The first true value `probe` gives within the time, else a Failure."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


# ---- processes -------------------------------------------------------------------


class Processes:
    """What the test started, ended in reverse order, then any orphan that
    came back to this process."""

    def __init__(self):
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.started = []

    def start(self, argv, env, log_path, **kwargs):
        out = open(log_path, "ab")
        p = subprocess.Popen(argv, env=env, stdout=kwargs.pop("stdout", out), stderr=out, **kwargs)
        self.started.append(p)
        return p

    @staticmethod
    def children_of(pid):
        out = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                out.append(int(entry))
        return out

    @staticmethod
    def end_pid(pid, grace=5.0):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        end = time.monotonic() + grace
        while time.monotonic() < end:
            try:
                done, _ = os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                done = pid if not os.path.exists(f"/proc/{pid}") else 0
            if done == pid:
                return
            time.sleep(0.05)
        try:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass

    def end_all(self):
        for p in reversed(self.started):
            if p.stdin:
                # A server that serves until its input closes ends by itself.
                p.stdin.close()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
            if p.poll() is None:
                self.end_pid(p.pid)
                p.wait()
        for _ in range(20):
            left = self.children_of(os.getpid())
            if not left:
                return
            for pid in left:
                self.end_pid(pid)


# ---- the accessibility tree -----------------------------------------------------


class Desktop:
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

    def window(self, title):
        """The program's window of that title, if it shows."""
        app = self.app()
        for i in range(app.childCount if app is not None else 0):
            try:
                frame = app.getChildAtIndex(i)
                if frame is not None and frame.name == title:
                    return frame
            except Exception:
                continue
        return None

    def nodes(self, window=None):
        """Every node of the program's tree (or of its window of that title)
        with its role, name and text, in document order, as the walk reaches
        it: a search that finds what it looks for stops there (a whole walk
        takes seconds)."""
        root = self.app() if window is None else self.window(window)
        if root is None:
            return
        stack = [root]
        while stack:
            node = stack.pop()
            try:
                role = node.getRoleName()
                name = node.name or ""
                count = node.childCount
            except Exception:
                continue
            text = ""
            if role in ("text", "label", "static", "section", "paragraph", "alert", "notification", "panel"):
                try:
                    t = node.queryText()
                    text = t.getText(0, min(t.characterCount, 400))
                except Exception:
                    pass
            yield node, role, name, text
            for i in range(count - 1, -1, -1):
                try:
                    child = node.getChildAtIndex(i)
                except Exception:
                    child = None
                if child is not None:
                    stack.append(child)

    def button(self, name):
        for node, role, n, _ in self.nodes():
            if role in ("push button", "toggle button") and n == name:
                return node
        return None

    def press(self, name, timeout=60.0):
        node = eventually(f'the button "{name}"', lambda: self.button(name), timeout)
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("press", "click", "activate"):
                action.doAction(i)
                return
        action.doAction(0)

    def find(self, role, name, window=None):
        """The first node of that role whose name starts with `name`."""
        for node, r, n, _ in self.nodes(window):
            if r == role and n.startswith(name):
                return node
        return None

    def click(self, node):
        """A click of the pointer in the middle of the node, as a user's."""
        box = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                        "click", "1"], check=True)

    def press_until(self, name, what, probe, timeout=90.0):
        """Presses the button until `probe` holds, as a user presses again: a
        press in a new popup's first moments is held back (it may have been
        meant for the popup before), and one made before the host's
        "hud-payload-updated" refreshed the view is lost."""
        self.press(name, timeout)
        for _ in range(10):
            try:
                return eventually(what, probe, timeout=3)
            except Failure:
                self.press(name, timeout=10)
        raise Failure(f'pressing "{name}" never gave {what}')

    def bring_into_view(self, name):
        """Scrolls the page so that the button shows (for screenshots)."""
        node = self.button(name)
        try:
            node.queryComponent().scrollTo(self.pyatspi.SCROLL_ANYWHERE)
        except Exception:
            pass

    def progress(self, name):
        """The value of the progress bar of that name, if it shows."""
        for node, role, n, _ in self.nodes():
            if role == "progress bar" and n == name:
                try:
                    return node.queryValue().currentValue
                except Exception:
                    return None
        return None

    def shows(self, fragment, window=None):
        return any(fragment in name or fragment in text for _, _, name, text in self.nodes(window))

    def wait_shown(self, fragment, timeout=60.0, window=None):
        eventually(f'"{fragment}" on screen', lambda: self.shows(fragment, window), timeout)


# ---- the test's world ---------------------------------------------------------------


class World:
    def __init__(self, program, artifacts):
        self.program = program
        self.artifacts = artifacts
        os.makedirs(artifacts, exist_ok=True)
        self.work = tempfile.mkdtemp(prefix="mv-smoke-")
        self.home = os.path.join(self.work, "home")
        self.data = os.path.join(self.work, "data", "io.morvanith.app")
        self.downloads = os.path.join(self.home, "Exported files")
        config = os.path.join(self.work, "config")
        runtime = os.path.join(self.work, "run")
        for d in (self.home, self.data, config, runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        # The download folder does not exist yet: the program makes it.
        with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
            f.write('XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOWNLOAD_DIR="$HOME/Exported files"\n')
        self.env = dict(os.environ)
        self.env.pop("NO_AT_BRIDGE", None)
        self.env.update(HOME=self.home, XDG_DATA_HOME=os.path.join(self.work, "data"), XDG_CONFIG_HOME=config,
                        XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8", ASAN_OPTIONS="detect_leaks=0")
        self.procs = Processes()
        self.app = None
        self.ui = None

    def log_path(self, name):
        return os.path.join(self.work, name)

    def write_store(self, name, value):
        with open(os.path.join(self.data, name), "w") as f:
            json.dump(value, f)

    def start_accessibility(self):
        # The private bus starts nothing by itself: the accessibility bus
        # comes up here, and the registry with it on first use.
        self.procs.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], self.env,
                         self.log_path("a11y.log"))
        os.environ.pop("NO_AT_BRIDGE", None)
        import pyatspi  # connects through the bus just started

        self.ui = Desktop(pyatspi)

    def start_program(self, program=None, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        self.app = self.procs.start([program or self.program], env, self.log_path("app.log"))
        self.wait_dashboard()

    def start_with_eye_rest_due(self, language):
        """The program as a login start leaves it (no dashboard), in that
        language, after a program that stopped a minute ago missed the eye
        rest: its reminder fires a few seconds after start."""
        now = int(time.time())
        self.write_store("settings.json", {"language": language, "auto_check_updates": False})
        self.write_store("scheduler_state.json", {
            "saved_at_ts": now - 60, "dnd_until_ts": None,
            "entries": {"builtin-eye-rest": {"next_fire_ts": now - 30, "snoozed": False,
                                             "last_fixed_minute_key": None}}})
        self.start_accessibility()
        self.app = self.procs.start([self.program, "--minimized"], dict(self.env), self.log_path("app.log"))

    def wait_dashboard(self, timeout=90.0):
        eventually("the dashboard", lambda: self.ui.button("Overview") is not None, timeout, interval=0.5)

    def screenshot(self, name):
        subprocess.run(["import", "-window", "root", os.path.join(self.artifacts, name)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    def app_log(self):
        try:
            with open(self.log_path("app.log"), errors="replace") as f:
                return "".join(f.readlines()[-40:])
        except OSError:
            return ""

    def close(self):
        self.procs.end_all()
        shutil.rmtree(self.work, ignore_errors=True)


def day(key, **counts):
    d = {"date": key, "completed_total": 0, "water_ml": 0, "active_seconds_trained": 0, "hourly_counts": [0] * 24,
         "logs": []}
    d.update(counts)
    return d


def mode_of(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def saved_files(folder):
    try:
        return sorted(os.listdir(folder))
    except FileNotFoundError:
        return []


# ---- the scenarios ------------------------------------------------------------------


def exports(world):
    today = datetime.date.today()
    earlier = [(today - datetime.timedelta(days=n)).isoformat() for n in (2, 1)]
    world.write_store("settings.json", {"language": "en", "auto_check_updates": False})
    world.write_store("stats.json", {
        earlier[0]: day(earlier[0], completed_total=2, cervical_count=2, water_ml=1500, active_seconds_trained=96),
        earlier[1]: day(earlier[1], completed_total=1, wrist_count=1),
    })
    world.start_accessibility()
    world.start_program()
    ui = world.ui
    folder = world.downloads

    # The CSV, twice.
    ui.press("Analytics")
    ui.press("Export CSV")
    first = eventually("the CSV in the download folder",
                       lambda: [n for n in saved_files(folder) if n.startswith("morvanith-stats-")])
    ui.wait_shown("CSV exported", timeout=20)
    world.screenshot("desktop-csv-exported.png")
    if len(first) != 1 or not first[0].endswith(".csv"):
        raise Failure(f"the CSV was saved as {first}")
    name = first[0]
    date = name[len("morvanith-stats-"):-len(".csv")]
    csv = read_bytes(os.path.join(folder, name))
    if not csv.startswith(b"\xef\xbb\xbf"):
        raise Failure("the CSV has no byte-order mark")
    lines = csv[3:].decode("utf-8").split("\n")
    header = ("Date,Total,Seconds,Water(ml),Cervical,Pelvic,Soleus,Wrist,Thoracic,Lumbar,Sigh,EyeRest,BlinkJaw,"
              "ChairSquat,HipFlexor,ThoracicTwist,AnklePump,Custom")
    expected = [header, f"{earlier[0]},2,96,1500,2,0,0,0,0,0,0,0,0,0,0,0,0,0",
                f"{earlier[1]},1,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0"]
    if lines[:3] != expected or len(lines) != 4 or not lines[3].startswith(date + ","):
        raise Failure(f"the CSV holds {lines!r}")
    if mode_of(os.path.join(folder, name)) != 0o600 or mode_of(folder) != 0o700:
        raise Failure("the CSV or its new folder is not private")
    log(f"CSV saved as {name}, {len(csv)} bytes")

    ui.press("Export CSV")
    second = f"morvanith-stats-{date} (1).csv"
    eventually(f"{second}", lambda: second in saved_files(folder))
    if read_bytes(os.path.join(folder, name)) != csv:
        raise Failure("the second export changed the first file")

    # The backup, twice.
    ui.press("Settings")
    ui.press("Export JSON")
    backups = eventually("the backup in the download folder",
                         lambda: [n for n in saved_files(folder) if n.startswith("morvanith-backup-")])
    backup = backups[0]
    utc_today = datetime.datetime.now(datetime.timezone.utc).date().isoformat()
    if backups != [f"morvanith-backup-{utc_today}.json"]:
        raise Failure(f"the backup was saved as {backups}")
    first_backup = read_bytes(os.path.join(folder, backup))
    doc = json.loads(first_backup)
    if doc.get("version") != 1 or doc["settings"]["language"] != "en" or sorted(doc["stats"]) != earlier:
        raise Failure(f"the backup holds {first_backup[:300]!r}")
    ui.press("Export JSON")
    again = backup[:-len(".json")] + " (1).json"
    eventually(again, lambda: again in saved_files(folder))
    if read_bytes(os.path.join(folder, backup)) != first_backup:
        raise Failure("the second backup changed the first file")
    world.screenshot("desktop-backup-exported.png")

    left = saved_files(folder)
    if left != sorted([name, second, backup, again]):
        raise Failure(f"the download folder holds {left}")
    log(f"download folder: {left}")


DASHBOARD = "澜禾 Morvanith"


def studio(world):
    world.start_with_eye_rest_due("en")
    ui = world.ui

    ui.press_until("Form", "the guide view", lambda: ui.button("Open in Studio"))
    if ui.window(DASHBOARD) is not None:
        raise Failure("the dashboard opened before anyone asked for it")
    ui.press("Open in Studio", timeout=10)
    world.wait_dashboard()
    # The studio on the eye rest: its guide and its routines, in the dashboard.
    ui.wait_shown("20-20-20 Eye Rest", timeout=20, window=DASHBOARD)
    ui.wait_shown("Routines", timeout=5, window=DASHBOARD)
    ui.wait_shown("20s Distant Gaze", timeout=5, window=DASHBOARD)
    world.screenshot("desktop-studio-from-popup.png")
    log("the dashboard opened on the eye rest in the studio")


def paste(world, clipboard_source):
    pictures = os.path.join(world.work, "pictures")
    os.makedirs(pictures)
    shot, copied = os.path.join(pictures, "shot.png"), os.path.join(pictures, "copied file.png")
    for path, colour in ((shot, "orange"), (copied, "steelblue")):
        subprocess.run(["convert", "-size", "60x40", f"xc:{colour}", path], check=True)
    world.write_store("settings.json", {"language": "en", "auto_check_updates": False})
    world.start_accessibility()
    world.start_program()
    ui = world.ui

    # The tab's name carries the number of reminders that are on.
    eventually("the schedule tab", lambda: ui.find("push button", "Schedule", DASHBOARD)).queryAction().doAction(0)
    ui.press("New Rule")
    title = eventually("the title field", lambda: ui.find("entry", "Title", DASHBOARD), timeout=20)

    def copy_and_paste(*argv):
        source = world.procs.start([clipboard_source, *argv], world.env, world.log_path("clipboard.log"),
                                   stdout=subprocess.PIPE)
        if source.stdout.readline().strip() != b"ready":
            raise Failure(f"the clipboard source did not take the clipboard for {argv}")
        ui.click(title)
        time.sleep(0.3)
        subprocess.run(["xdotool", "key", "ctrl+v"], check=True)
        return source

    source = copy_and_paste("image", shot)
    eventually("the pasted picture in the editor", lambda: ui.button("Delete 1. Image"), timeout=30)
    source.terminate()
    source.wait()
    copy_and_paste("uris", "file://" + urllib.parse.quote(copied))
    eventually("the pasted file in the editor", lambda: ui.button("Delete 2. Image"), timeout=30)
    world.screenshot("desktop-paste.png")

    stored = sorted(os.listdir(os.path.join(world.data, "media", "user")))
    copied_name = hashlib.sha256(read_bytes(copied)).hexdigest()[:20] + ".png"
    if len(stored) != 2 or copied_name not in stored:
        raise Failure(f"the media folder holds {stored}, not the picture and {copied_name}")
    text = title.queryText()
    if text.getText(0, text.characterCount) != "":
        raise Failure("the paste put text into the title field")
    log(f"pasted a picture and a copied file: {stored}")


HUD = "Morvanith Reminder"


def unrecorded(world):
    os.mkdir(os.path.join(world.data, "stats.json"))
    world.start_with_eye_rest_due("zh-CN")
    ui = world.ui

    ui.press_until("直接打卡", "the refusal", lambda: ui.shows("本次提醒未能记录", HUD))
    ui.wait_shown("(os error 21)", timeout=5, window=HUD)
    buttons = [n for _, role, n, _ in ui.nodes(HUD) if role in ("push button", "toggle button")]
    if buttons != ["关闭"]:
        raise Failure(f"the unrecorded reminder offers {buttons}")
    world.screenshot("desktop-unrecorded.png")
    if os.listdir(os.path.join(world.data, "stats.json")):
        raise Failure("something was written into the statistics")
    ui.press("关闭", timeout=5)
    eventually("the HUD to close", lambda: ui.window(HUD) is None, timeout=20)
    if world.app.poll() is not None:
        raise Failure("the program ended")
    log("the HUD said the reminder was not recorded, and closed when asked")


def start_release_server(world, release_server, package):
    """The release server serving `package`, the English settings without
    automatic checks, and the accessibility bus; what the server announced."""
    release = os.path.join(world.work, "release")
    os.makedirs(release)
    with open(os.path.join(release, "package"), "wb") as f:
        f.write(package)
    server = world.procs.start([release_server, release, UPDATE_VERSION], world.env, world.log_path("server.log"),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    line = server.stdout.readline()
    if not line:
        raise Failure("the release server did not start")
    world.write_store("settings.json", {"language": "en", "auto_check_updates": False})
    world.start_accessibility()
    return json.loads(line)


def release_env(served, manifest):
    """The test flavour's environment for one of the server's manifests."""
    return {"MV_TEST_RELEASE_MANIFEST": served[manifest], "MV_TEST_RELEASE_KEY": served["public_key"],
            "MV_TEST_RELEASE_CA": served["ca_file"]}


def update(world, release_server):
    # The program runs from a copy that the update may replace.
    bin_dir = os.path.join(world.work, "bin")
    os.makedirs(bin_dir)
    program = os.path.join(bin_dir, "morvanith")
    shutil.copy2(world.program, program)
    # The new release: the same program with bytes of its own after the
    # executable, so the executable that runs afterwards can be told apart.
    package = read_bytes(program) + f"\nmorvanith test release {UPDATE_VERSION}\n".encode()
    package_sha = hashlib.sha256(package).hexdigest()
    served = start_release_server(world, release_server, package)
    world.start_program(program, release_env(served, "manifest"))
    ui = world.ui
    pid = world.app.pid

    ui.press("Settings")
    ui.press("Check for Updates")
    ui.wait_shown(f"v{UPDATE_VERSION} available", timeout=30)
    ui.bring_into_view("Download & Install")
    world.screenshot("desktop-update-available.png")
    log(f"check: v{UPDATE_VERSION} available")

    ui.press("Download & Install")
    ui.wait_shown("Downloading update", timeout=30)
    # Past the page's own starting state (0 %): the host's progress, with the
    # size the server announced.
    percent = eventually("download progress above 0 %",
                         lambda: max(ui.progress("Downloading update…") or 0, 0), timeout=10, interval=0.05)
    log(f"install: downloading, {percent:.0f} %")
    world.screenshot("desktop-update-downloading.png")

    # The package is renamed over the running executable and the program
    # starts it in place: the same process, now running the new file.
    def restarted():
        try:
            return os.readlink(f"/proc/{pid}/exe") == program
        except OSError:
            return False

    before = time.monotonic()
    def replaced():
        return (os.path.getsize(program) == len(package)
                and hashlib.sha256(read_bytes(program)).hexdigest() == package_sha)

    # Until the rename the file is the old one; from it until the restart the
    # process runs a deleted file: both hold only once it runs the new one.
    eventually("the program to restart as the new executable", lambda: restarted() and replaced(), timeout=120)
    if hashlib.sha256(read_bytes(f"/proc/{pid}/exe")).hexdigest() != package_sha:
        raise Failure("the running executable is not the package")
    if mode_of(program) & 0o111 == 0:
        raise Failure("the new executable is not executable")
    log(f"restarted in place as the new executable after {time.monotonic() - before:.1f} s")
    world.wait_dashboard()
    world.screenshot("desktop-update-restarted.png")


TAB_NAMES = {
    "en": ["Overview", "Schedule", "Studio", "Analytics", "Settings"],
    "zh-CN": ["概览", "规则", "训练库", "统计", "设置"],
}
PROBE = "mv-test-probe"
# Between the probe's texts (a name loses its line breaks on the way).
PROBE_SEPARATOR = "\u241e"
# A title with no place to break, as a user may paste one.
LONG_TITLE = "Supercalifragilistic" * 6


def carried(text):
    """A text as it is compared: a figure that counts with the clock (a
    countdown, the idle seconds) may move between the two readings, the tree
    drops the space between two inline elements and upper-cases nothing."""
    text = "".join(text.replace("\ufffc", "").split()).lower()
    return "".join("#" if c.isdigit() else c for c in text)


def texts_fixture(world):
    today = datetime.date.today()
    with open(os.path.join(os.path.dirname(__file__), "..", "data", "catalogue_tasks.json")) as f:
        tasks = json.load(f)
    for t in tasks:
        t["enabled"] = t["id"] in ("builtin-eye-rest", "builtin-hydration", "builtin-cervical", "builtin-wrist",
                                   "builtin-kegel")
        if t["id"] == "builtin-kegel":
            t["daily_goal"] = {"mode": "paced", "target_count": 4, "stop_when_met": True,
                               "reset_timer_on_log": True}
    tasks.append({
        "id": "custom-5e7a11", "builtin": False, "kind": "custom", "title": LONG_TITLE,
        "subtitle": "Roll both shoulders back", "icon": "bell", "enabled": True,
        "trigger": {"type": "fixed_time", "times": ["09:30", "15:30"], "weekdays": [1, 2, 3, 4, 5]},
        "popup_intensity": "hud", "sound": "drop", "selected_mode_id": None, "custom_workout": None,
        "water_ml_step": None, "daily_goal": None,
        "custom_training": {"mode": "guided", "media_assets": [], "cycles": 2, "phases": [
            {"id": "phase-1", "label": "Lift", "hint": "Slowly", "duration_secs": 20, "cue": "contract",
             "media_id": None},
            {"id": "phase-2", "label": "Lower", "hint": "", "duration_secs": 20, "cue": "relax", "media_id": None},
        ]},
    })
    world.write_store("tasks.json", tasks)
    world.write_store("settings.json", {"language": "en", "auto_check_updates": False})
    key = today.isoformat()
    earlier = (today - datetime.timedelta(days=1)).isoformat()
    logs = [{"time": "09:12", "kind": "cervical", "title": "Cervical Reset", "mode_name": None, "duration_secs": 48,
             "water_ml": 0},
            {"time": "10:40", "kind": "hydration", "title": "Hydration", "mode_name": None, "duration_secs": 0,
             "water_ml": 250},
            {"time": "11:05", "kind": "custom", "title": LONG_TITLE, "mode_name": None, "duration_secs": 0,
             "water_ml": 0}]
    world.write_store("stats.json", {
        earlier: day(earlier, completed_total=3, wrist_count=2, eye_rest_count=1, water_ml=1800),
        key: day(key, completed_total=3, cervical_count=1, custom_count=1, water_ml=750, active_seconds_trained=48,
                 logs=logs),
    })


def rendered_texts(ui):
    """What the page renders now, through the probe: read twice until two
    readings agree, so a tab that is still drawing is not taken half-done."""
    def read():
        ui.press(PROBE, timeout=20)
        def note():
            for _, role, name, _ in ui.nodes():
                if name.startswith(PROBE + ":"):
                    return name
            return None
        return eventually("the probe's reading", note, timeout=20)

    previous = None
    for _ in range(10):
        time.sleep(1.0)
        reading = read()
        lines = [line for line in reading.split(PROBE_SEPARATOR)[1:] if line]
        if previous is not None and [carried(x) for x in lines] == [carried(x) for x in previous]:
            return lines
        previous = lines
    raise Failure("the page kept changing")


CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "combo box", "menu item", "link",
                 "entry", "spin button", "slider", "label"}


def tree_texts(ui):
    """Every name and text of the program's tree but the probe's own: the
    names of controls apart, since a text that is only part of a control's
    name (a row title inside "Edit · title") is not read as itself."""
    texts, names = [], []
    for node, role, name, _ in ui.nodes():
        if name.startswith(PROBE):
            continue
        (names if role in CONTROL_ROLES else texts).append(carried(name))
        try:
            t = node.queryText()
            texts.append(carried(t.getText(0, min(t.characterCount, 4000))))
        except Exception:
            pass
    return texts, names


def missing_texts(ui, rounds=3):
    """The texts shown that the tree does not carry. A text that changes on
    its own (the studio's preview steps through its phases) may be gone by
    the time the tree is walked: only what is missing in every round counts."""
    missing = None
    for _ in range(rounds):
        shown = rendered_texts(ui)
        texts, names = tree_texts(ui)
        now = []
        for entry in shown:
            where, _, text = entry.partition(":")
            key = carried(text)
            carriers = texts + names if where == "control" else texts
            if key and not any(key in t for t in carriers) and text not in now:
                now.append(text)
        missing = now if missing is None else [t for t in missing if t in now]
        if not missing:
            break
    return shown, missing


def first_button(ui, prefix):
    for node, role, name, _ in ui.nodes():
        if role in ("push button", "toggle button") and name.startswith(prefix):
            return name
    return None


def texts(world, release_server):
    # An older release than this one: the update card shows its result row.
    release = os.path.join(world.work, "release")
    os.makedirs(release)
    shutil.copy2(world.program, os.path.join(release, "package"))
    server = world.procs.start([release_server, release, "0.0.1"], world.env, world.log_path("server.log"),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    line = server.stdout.readline()
    if not line:
        raise Failure("the release server did not start")
    served = json.loads(line)
    texts_fixture(world)
    world.start_accessibility()
    world.start_program(extra_env={"MV_TEST_RELEASE_MANIFEST": served["manifest"],
                                   "MV_TEST_RELEASE_KEY": served["public_key"],
                                   "MV_TEST_RELEASE_CA": served["ca_file"],
                                   "MV_TEST_PAGE_PROBE": os.path.join(os.path.dirname(__file__), "page_probe.js")})
    ui = world.ui
    failures = []

    def check(where):
        shown, missing = missing_texts(ui)
        log(f"{where}: {len(shown)} texts shown, {len(missing)} not in the tree")
        world.screenshot(f"desktop-texts-{where}.png")
        if missing:
            failures.append(f"{where}: " + " | ".join(missing))

    for language, switch in (("en", None), ("zh-CN", "中文")):
        names = TAB_NAMES[language]
        if switch:
            ui.press(switch)
            eventually("the Chinese page", lambda: first_button(ui, names[0]), timeout=30)
        for tab in names:
            ui.press(eventually(f"the tab {tab}", lambda: first_button(ui, tab), timeout=30))
            if tab == names[4]:
                ui.press("Check for Updates" if language == "en" else "检查更新")
                checked = "Checked" if language == "en" else "检查于"
                eventually("the check's result", lambda: any(checked in t for t in rendered_texts(ui)), timeout=30)
            check(f"{language}-{tab}")
            if tab == names[1]:
                edit = "Edit · " if language == "en" else "编辑 · "
                ui.press(edit + LONG_TITLE)
                ui.wait_shown("Add Step" if language == "en" else "添加步骤", timeout=30)
                check(f"{language}-{tab}-editor")
                out_of_range_hint(world, language)
                ui.press("Close" if language == "en" else "关闭")
    if failures:
        raise Failure("texts on screen that the accessibility tree does not carry:\n  " + "\n  ".join(failures))
    screens_at_sizes(world, "zh-CN")
    ui.press("EN")
    eventually("the English page", lambda: first_button(ui, TAB_NAMES["en"][0]), timeout=30)
    screens_at_sizes(world, "en")


def out_of_range_hint(world, language):
    """A step of 601 s is refused by the page in its own language; the web
    view's hint (in the system's language, and with GTK criticals) is not
    shown."""
    ui = world.ui
    en = language == "en"
    field = "Step 1 · s" if en else "步骤 1 · 秒"
    node = eventually(f'the field "{field}"', lambda: next(
        (n for n, role, name, _ in ui.nodes() if name == field and role != "label"), None), timeout=20)
    node.queryComponent().grabFocus()
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "ctrl+a"], check=False)
    subprocess.run(["xdotool", "type", "601"], check=False)
    ui.press("Save" if en else "保存")
    hint = f"{field}: enter a whole number from 1 to 600" if en else f"{field}：请输入 1 到 600 之间的整数"
    eventually(f'"{hint}" in the tree', lambda: any(carried(hint) in t for t in tree_texts(ui)[0]), timeout=20)
    world.screenshot(f"desktop-texts-{language}-out-of-range.png")
    with open(world.log_path("app.log"), errors="replace") as f:
        criticals = [line for line in f if "CRITICAL" in line]
    if criticals:
        raise Failure("the window process logged criticals:\n" + "".join(criticals))
    log(f"{language}: out of range, the page says so: {hint}")


WINDOW_SIZES = ((880, 620), (1000, 700), (1440, 900))


def screens_at_sizes(world, language):
    """Each tab at the smallest, a middling and a large window, as the web
    engine of the program draws it, for a person to look at."""
    ui = world.ui
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Morvanith"], capture_output=True,
                           text=True, env=dict(world.env, LC_ALL="C.UTF-8")).stdout.split()
    if not found:
        raise Failure("no dashboard window")
    window = found[0]
    for width, height in WINDOW_SIZES:
        subprocess.run(["xdotool", "windowmove", window, "0", "0"], check=False)
        subprocess.run(["xdotool", "windowsize", window, str(width), str(height)], check=False)
        for tab in TAB_NAMES[language]:
            ui.press(eventually(f"the tab {tab}", lambda: first_button(ui, tab), timeout=30))
            time.sleep(1.5)
            subprocess.run(["import", "-window", window,
                            os.path.join(world.artifacts, f"desktop-screen-{language}-{width}x{height}-{tab}.png")],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def update_stalls(world, release_server):
    served = start_release_server(world, release_server, read_bytes(world.program))

    def start(manifest):
        world.start_program(None, release_env(served, manifest))
        world.ui.press("Settings")
        world.ui.press("Check for Updates")

    # The manifest's head arrives, its body never: the transfer stalls until
    # the check's stall limit (20 s) ends it.
    start("slow_manifest")
    world.ui.wait_shown("Update server timed out.", timeout=60)
    if world.ui.shows("too slow"):
        raise Failure("the transfer library's own words reached the page")
    # The update card lies below the fold: wheel down to it for the screenshot.
    subprocess.run(["xdotool", "mousemove", "700", "500", "click", "--repeat", "10", "--delay", "50", "5"],
                   check=False)
    time.sleep(0.5)
    world.screenshot("desktop-update-stalled-check.png")
    log("check against a stalled server: Update server timed out.")
    world.app.send_signal(signal.SIGTERM)
    world.app.wait(timeout=30)

    # A download that hangs after its first piece: quitting cancels it.
    start("stalled_manifest")
    world.ui.wait_shown(f"v{UPDATE_VERSION} available", timeout=30)
    world.ui.press("Download & Install")
    world.ui.wait_shown("Downloading update", timeout=30)
    time.sleep(1.0)
    before = time.monotonic()
    world.app.send_signal(signal.SIGTERM)
    try:
        world.app.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise Failure("the program still waits for the hanging download 15 s after quitting")
    log(f"quit during a hanging download: ended after {time.monotonic() - before:.1f} s")


def descendants(pid):
    out, todo = [], [pid]
    while todo:
        for child in Processes.children_of(todo.pop()):
            out.append(child)
            todo.append(child)
    return out


def resident_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0


def visible_windows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True)
    return set(found.stdout.split())


def big_file(world):
    big = os.path.join(world.work, "two gigabytes.mp4")
    with open(big, "wb") as f:
        f.truncate(2 * 1024 ** 3)  # sparse: no disk, but 2 GiB for whoever reads it
    world.write_store("settings.json", {"language": "en", "auto_check_updates": False})
    world.start_accessibility()
    world.start_program()
    ui = world.ui

    def button_starting(prefix):
        return eventually(f'a button "{prefix}…"', lambda: next(
            (n for n, role, name, _ in ui.nodes() if role == "push button" and name.startswith(prefix)), None), 30)

    button_starting("Schedule").queryAction().doAction(0)
    ui.press("New Rule")
    upload = button_starting("Add Image / GIF / Video")
    before = visible_windows()
    # A real click: the page opens the picker only for a user's gesture.
    box = upload.queryComponent().getExtents(ui.pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1"],
                   check=True)
    picker = eventually("the file picker", lambda: visible_windows() - before, 30)
    picker = sorted(picker)[-1]
    time.sleep(0.5)
    # The picker's location entry takes the path as a person types it.
    subprocess.run(["xdotool", "windowfocus", "--sync", picker], check=False)
    subprocess.run(["xdotool", "key", "ctrl+l", "sleep", "0.5", "key", "ctrl+a", "BackSpace", "sleep", "0.3"],
                   check=True)
    subprocess.run(["xdotool", "type", "--delay", "60", big], check=True)
    time.sleep(0.8)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    ui.wait_shown("File exceeds the 50 MB size limit.", timeout=30)
    world.screenshot("desktop-big-file-refused.png")
    time.sleep(2.0)
    processes = descendants(world.app.pid)
    grown = {pid: resident_mib(pid) for pid in processes}
    log(f"refused; resident memory of the program's processes (MiB): {sorted(round(v) for v in grown.values())}")
    if max(grown.values(), default=0) > 600:
        raise Failure(f"a process of the program grew to {max(grown.values()):.0f} MiB reading the file")


def main(argv):
    scenarios = {"exports": 4, "studio": 4, "unrecorded": 4, "paste": 5, "texts": 5, "update": 5,
                 "update_stalls": 5, "big_file": 4}
    if len(argv) < 4 or argv[1] not in scenarios or len(argv) < scenarios[argv[1]]:
        print(__doc__, file=sys.stderr)
        return 2
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("desktop: run under mv_private_desktop", file=sys.stderr)
        return 2
    world = World(argv[2], argv[3])
    try:
        if argv[1] == "exports":
            exports(world)
        elif argv[1] == "studio":
            studio(world)
        elif argv[1] == "unrecorded":
            unrecorded(world)
        elif argv[1] == "paste":
            paste(world, argv[4])
        elif argv[1] == "texts":
            texts(world, argv[4])
        elif argv[1] == "update":
            update(world, argv[4])
        elif argv[1] == "big_file":
            big_file(world)
        else:
            update_stalls(world, argv[4])
        log("ok")
        return 0
    except Failure as e:
        world.screenshot(f"desktop-{argv[1]}-failure.png")
        print(f"desktop: FAIL: {e}", file=sys.stderr)
        print(world.app_log(), file=sys.stderr)
        return 1
    finally:
        world.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
