#!/usr/bin/python3
"""A user's own picture and video in a reminder, on the real program.

The user opens the schedule, starts a new rule, drags a PNG and a short WebM
from another program (a file manager stands in as mv_drag_source) onto the
editor, names the rule and saves it with a 1-minute interval. A minute later
the reminder pops up: the HUD shows the picture, and after "Next" plays the
video. Deleting the rule deletes the video's stored file, while the picture's
stays because another rule still shows it.

The page is driven through the accessibility tree (AT-SPI, as a screen reader
would) and the pointer and keyboard (xdotool); what the HUD shows is read from
screenshots, and what was stored from tasks.json and the media folder.

Runs on a private desktop (DISPLAY and DBUS_SESSION_BUS_ADDRESS set):
  mv_private_desktop 1920x1080 custom_media.py PROGRAM DRAG_SOURCE ARTIFACTS
"""
import ctypes
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

from gi.repository import Gio, GLib

# pyatspi connects to the accessibility bus as it is imported: it is imported
# once the bus runs.
pyatspi = None

PROGRAM, DRAG_SOURCE, ARTIFACTS = sys.argv[1], sys.argv[2], Path(sys.argv[3])
TITLE = "Shoulder reset"
NOTE = "Roll both shoulders back, slowly"
# The picture's one colour, which nothing else on screen has.
ORANGE = (255, 128, 0)

PR_SET_CHILD_SUBREAPER = 36

# Set as the test starts: its own folder, and the program's data folder in it.
work = data = None
children = []


def log(text):
    print(f"custom-media: {text}", flush=True)


class Failure(Exception):
    pass


def shoot(name):
    """A screenshot of the whole screen into the artifacts; its path."""
    path = ARTIFACTS / f"custom-media-{name}.png"
    subprocess.run(["import", "-window", "root", str(path)], check=False, capture_output=True)
    return path


def eventually(probe, seconds, what):
    """Polls `probe` until it gives something true; that value, or a failure naming `what`."""
    give_up = time.monotonic() + seconds
    last_error = None
    while time.monotonic() < give_up:
        try:
            value = probe()
            if value:
                return value
        except Exception as e:  # the tree changes under our feet while the page renders
            last_error = e
        time.sleep(0.2)
    raise Failure(f"{what} (within {seconds} s){f': {last_error}' if last_error else ''}")


def run(*argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


# ---- the files the user drops ----

def make_media(folder):
    """A PNG of one colour and a 2-second WebM of scrolling colour bars, made with GStreamer."""
    png = folder / "orange card.png"
    webm = folder / "rolling bars.webm"
    run("gst-launch-1.0", "-q", "videotestsrc", "num-buffers=1", "pattern=solid-color",
        "foreground-color=0xff%02x%02x%02x" % ORANGE, "!", "video/x-raw,width=344,height=148", "!",
        "pngenc", "!", "filesink", f"location={png}")
    run("gst-launch-1.0", "-q", "videotestsrc", "num-buffers=60", "pattern=smpte", "horizontal-speed=6", "!",
        "video/x-raw,width=344,height=148,framerate=30/1", "!", "vp8enc", "deadline=1", "!", "webmmux", "!",
        "filesink", f"location={webm}")
    return png, webm


def sha256_of(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def stored_name(path, extension):
    """The name the media store gives a file: its content hash, shortened, and its type's extension."""
    return sha256_of(path)[:20] + "." + extension


def other_rule_showing(png):
    """A switched-off rule of the user's that shows the picture too."""
    digest = sha256_of(png)
    return {
        "id": "custom-0a1b2c3d", "title": "Posture card", "subtitle": "Sit tall", "builtin": False,
        "kind": "custom", "icon": "bell", "enabled": False,
        "trigger": {"type": "interval", "every_minutes": 90, "reset_on_idle": True},
        "popup_intensity": "hud", "sound": "mute", "selected_mode_id": None, "custom_workout": None,
        "water_ml_step": None, "daily_goal": None,
        "custom_training": {
            "mode": "display_only", "cycles": 1, "phases": [],
            "media_assets": [{
                "id": "usr_" + digest[:12], "kind": "image", "source": "user_upload", "mime": "image/png",
                "local_rel_path": "user/" + stored_name(png, "png"), "sha256": digest,
                "size_bytes": png.stat().st_size, "loop_playback": True, "muted": True}],
        },
    }


# ---- the screen ----

def pixels(shot, box):
    """The RGB pixels of a box (x, y, width, height) of a screenshot, row by row."""
    x, y, w, h = box
    ppm = subprocess.run(["convert", str(shot), "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    # "P6\n<w> <h>\n255\n" then the samples
    fields = ppm.split(maxsplit=4)
    width, height, body = int(fields[1]), int(fields[2]), fields[4]
    return [[tuple(body[(r * width + c) * 3:(r * width + c) * 3 + 3]) for c in range(width)] for r in range(height)]


def near(pixel, colour, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def bounds_of(rows, colour):
    """The bounding box (x, y, width, height) of the pixels near `colour`, and their number."""
    xs, ys, count = [], [], 0
    for y, row in enumerate(rows):
        for x, p in enumerate(row):
            if near(p, colour):
                xs.append(x)
                ys.append(y)
                count += 1
    if not count:
        return None, 0
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1), count


def changed_share(a, b):
    """The share of pixels that differ clearly between two pictures of the same box."""
    total = changed = 0
    for row_a, row_b in zip(a, b):
        for p, q in zip(row_a, row_b):
            total += 1
            changed += any(abs(s - t) > 40 for s, t in zip(p, q))
    return changed / max(total, 1)


def window_box(title_pattern):
    """The geometry of the visible window whose title matches, or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_pattern],
                           capture_output=True, text=True).stdout.split()
    if not found:
        return None
    info = run("xwininfo", "-id", found[0])
    value = {k: int(line.split(":")[1]) for line in info.splitlines()
             for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
             if line.strip().startswith(k + ":")}
    return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])


# ---- the accessibility tree ----

def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "morvanith":
            return app
    return None


def window(title):
    """The program's window of that title, in the accessibility tree."""
    app = application()
    if app is None:
        return None
    for i in range(app.childCount):
        frame = app.getChildAtIndex(i)
        if frame is not None and frame.name == title:
            return frame
    return None


def find(root, role, name, prefix=False):
    if root is None:
        return None
    return pyatspi.findDescendant(
        root, lambda a: a is not None and a.getRoleName() == role
        and (a.name.startswith(name) if prefix else a.name == name))


def wait_for(title, role, name, seconds=20, prefix=False):
    return eventually(lambda: find(window(title), role, name, prefix), seconds,
                      f'no {role} "{name}" in the window "{title}"')


def dump_tree(path):
    """The program's accessibility tree as text, for reading after a failure."""
    lines = []

    def walk(node, depth):
        if node is None or depth > 60:
            return
        try:
            lines.append(f"{'  ' * depth}[{node.getRoleName()}] {node.name!r}")
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i), depth + 1)
        except Exception as e:
            lines.append(f"{'  ' * depth}({e})")

    if pyatspi is not None:
        walk(application(), 0)
    path.write_text("\n".join(lines) + "\n")


def press(control):
    control.queryAction().doAction(0)


def centre(control):
    box = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def type_into(field, text):
    """Clicks into a text field and replaces what it holds, as a user types."""
    # Focus first: it scrolls a field that the form's body hides into view.
    field.queryComponent().grabFocus()
    time.sleep(0.3)
    x, y = centre(field)
    run("xdotool", "mousemove", str(x), str(y), "click", "1", "sleep", "0.2", "key", "ctrl+a", "sleep", "0.1",
        "type", "--delay", "30", text)


def start_accessibility_bus():
    """The accessibility bus, which a desktop session would have running."""
    global pyatspi
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session = Gio.bus_get_sync(Gio.BusType.SESSION)

    def serving():
        owner = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)),
                                  GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 2000, None)
        return owner.unpack()[0]

    eventually(serving, 10, "the accessibility bus")
    import pyatspi as module
    pyatspi = module


# ---- the program and its helpers ----

def start(argv, **options):
    child = subprocess.Popen(argv, **options)
    children.append(child)
    return child


def maps_openssl(pid):
    return "/libcrypto.so" in Path(f"/proc/{pid}/maps").read_text()


def end(child):
    if child.poll() is None:
        child.terminate()
        try:
            child.wait(5)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def end_leftovers():
    """Ends what outlived its parent and came back to this process (a subreaper): the
    program's web processes, the accessibility bus's daemons."""
    for _ in range(10):
        left = []
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                stat = Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            # "pid (name) state ppid ...": the name may hold spaces and parentheses.
            if int(stat[stat.rfind(")") + 1:].split()[1]) == os.getpid():
                left.append(int(entry))
        if not left:
            return
        for pid in left:
            os.kill(pid, signal.SIGTERM)
        give_up = time.monotonic() + 3
        for pid in left:
            while not os.waitpid(pid, os.WNOHANG)[0]:
                if time.monotonic() > give_up:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                    break
                time.sleep(0.05)


def drag_files(to):
    """Drags the files from the drag source's window and lets go at `to`, as from a file manager.

    The source hands the files over after the drop: it has to stay until they arrived.
    """
    x, y = to
    # Past GTK's drag threshold first, then across to the editor in steps.
    run("xdotool", "mousemove", "100", "100", "sleep", "0.2", "mousedown", "1", "sleep", "0.1",
        "mousemove", "130", "130", "sleep", "0.3")
    for i in range(1, 9):
        run("xdotool", "mousemove", str(130 + (x - 130) * i // 8), str(130 + (y - 130) * i // 8), "sleep", "0.05")
    run("xdotool", "sleep", "0.3", "mouseup", "1")


def stored_tasks():
    return json.loads((data / "tasks.json").read_text())


def main():
    # Orphans of the program and of the accessibility bus come back here to be ended.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1)
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    for old in ARTIFACTS.glob("custom-media-*"):
        old.unlink()
    env = os.environ
    env.update(HOME=str(work / "home"), XDG_DATA_HOME=str(work / "data"), XDG_CONFIG_HOME=str(work / "config"),
               XDG_RUNTIME_DIR=str(work / "run"), LANG="C.UTF-8")
    # The private desktop keeps toolkits off the accessibility bus; this test needs it.
    env.pop("NO_AT_BRIDGE", None)
    for folder in ("home", "config", "run", "sources"):
        (work / folder).mkdir(mode=0o700)
    data.mkdir(parents=True)

    png, webm = make_media(work / "sources")
    picture_rel = "user/" + stored_name(png, "png")
    video_rel = "user/" + stored_name(webm, "webm")
    (data / "settings.json").write_text(json.dumps({"language": "en"}))
    (data / "tasks.json").write_text(json.dumps([other_rule_showing(png)]))

    start_accessibility_bus()
    with open(work / "app.log", "w") as app_log:
        program = start([PROGRAM], stdout=app_log, stderr=subprocess.STDOUT)

    dashboard = "澜禾 Morvanith"
    press(wait_for(dashboard, "push button", "Schedule", 60, prefix=True))
    press(wait_for(dashboard, "push button", "New Rule"))
    # OpenSSL hashes the imports and loads with the first one, not before.
    assert not maps_openssl(program.pid), "OpenSSL mapped before any import"
    zone = wait_for(dashboard, "push button", "Add Image / GIF / Video", prefix=True)
    title = wait_for(dashboard, "entry", "Title")
    type_into(title, TITLE)
    type_into(wait_for(dashboard, "entry", "Note", prefix=True), NOTE)

    # Both files in one drop, from another program, as a file manager hands them over.
    source = start([DRAG_SOURCE, png.as_uri(), webm.as_uri()], stdout=subprocess.PIPE, text=True)
    if source.stdout.readline().strip() != "ready":
        raise Failure("the drag source did not show")
    drag_files(centre(zone))
    try:
        wait_for(dashboard, "push button", "Delete 1. Image", 15)
    except Failure:
        # A pointer that moved before a busy source began its drag drops nothing: again,
        # as a user would (the same files are not added twice).
        log("nothing arrived from the first drag; dragging again")
        drag_files(centre(zone))
    wait_for(dashboard, "push button", "Delete 1. Image", 30)
    wait_for(dashboard, "push button", "Delete 2. Video", 30)
    end(source)
    log("both files dropped and imported")
    assert maps_openssl(program.pid), "the imports did not hash with OpenSSL"
    time.sleep(0.5)  # let the tiles paint their picture and first frame
    shoot("editor")

    every = wait_for(dashboard, "entry", "Every (minutes)")
    type_into(every, "1")
    press(wait_for(dashboard, "push button", "Save"))
    saved_at = time.monotonic()
    wait_for(dashboard, "push button", f"Delete · {TITLE}", 15)
    log("rule saved")

    mine = eventually(lambda: [t for t in stored_tasks() if t.get("title") == TITLE], 5, "the rule in tasks.json")[0]
    assert mine["trigger"] == {"type": "interval", "every_minutes": 1, "reset_on_idle": True}, mine["trigger"]
    assert mine["subtitle"] == NOTE, mine["subtitle"]
    assets = mine["custom_training"]["media_assets"]
    assert [(a["kind"], a["mime"], a["local_rel_path"]) for a in assets] == [
        ("image", "image/png", picture_rel), ("video", "video/webm", video_rel)], assets
    for rel, source in ((picture_rel, png), (video_rel, webm)):
        assert (data / "media" / rel).read_bytes() == source.read_bytes(), f"{rel} is not the dropped file"

    # A minute after the save the reminder pops up.
    hud = "Morvanith Reminder"
    eventually(lambda: window_box("^Morvanith Reminder$"), 90, "the reminder HUD")
    fired_after = time.monotonic() - saved_at
    log(f"the HUD showed {fired_after:.1f} s after the save")
    if not 55 <= fired_after <= 75:
        raise Failure(f"the 1-minute reminder fired after {fired_after:.1f} s")
    wait_for(hud, "push button", "Next")
    time.sleep(1.5)  # the entry animation and the picture's decoding

    box = window_box("^Morvanith Reminder$")
    shot = shoot("hud-picture")
    stage, count = bounds_of(pixels(shot, box), ORANGE)
    # The stage's width and 148 px high, all orange but for the gallery's buttons and counter.
    if stage is None or stage[2] < 300 or stage[3] < 140 or count < 0.9 * stage[2] * stage[3]:
        raise Failure(f"the HUD does not show the picture ({count} orange pixels in {stage})")
    stage = (box[0] + stage[0], box[1] + stage[1], stage[2], stage[3])
    log(f"the picture fills {stage[2]} x {stage[3]} px of the HUD")

    # The gallery's next item: the video, playing from the media address.
    press(find(window(hud), "push button", "Next"))
    wait_for(hud, "toggle button", "Unmute video", 10)
    time.sleep(1.0)
    # Two frames 0.7 s apart differ while it plays; a few tries, for a busy machine.
    for attempt in range(4):
        first = pixels(shoot("hud-video"), stage)
        time.sleep(0.7)
        second = pixels(shoot("hud-video-later"), stage)
        for frame in (first, second):
            if bounds_of(frame, ORANGE)[1] > 0.05 * stage[2] * stage[3]:
                raise Failure("the HUD still shows the picture where the video should play")
            # The bars' cyan shows that the frame is the clip's.
            if bounds_of(frame, (0, 255, 255))[1] < 0.02 * stage[2] * stage[3]:
                raise Failure("no frame of the video on the HUD")
        moved = changed_share(first, second)
        log(f"{moved:.0%} of the video's pixels changed in 0.7 s")
        if moved >= 0.05:
            break
    else:
        raise Failure("the video does not play: its frames stay the same")

    press(find(window(hud), "push button", "Done"))
    eventually(lambda: window_box("^Morvanith Reminder$") is None, 15, "the HUD closing after Done")

    # Deleting the rule takes the video's file with it; the picture stays for the other rule.
    press(wait_for(dashboard, "push button", f"Delete · {TITLE}"))
    eventually(lambda: not [t for t in stored_tasks() if t.get("title") == TITLE], 10, "the rule leaving tasks.json")
    eventually(lambda: not (data / "media" / video_rel).exists(), 5, "the video's stored file being deleted")
    if not (data / "media" / picture_rel).exists():
        raise Failure("the picture another rule still shows was deleted")
    shoot("deleted")
    log("ok")


if __name__ == "__main__":
    work = Path(tempfile.mkdtemp(prefix="mv-custom-media-"))
    data = work / "data" / "io.morvanith.app"
    code = 0
    try:
        main()
    except Exception as e:
        if not isinstance(e, (Failure, AssertionError)):
            traceback.print_exc()
        print(f"custom-media: FAIL: {e}", file=sys.stderr)
        shoot("failure")
        dump_tree(ARTIFACTS / "custom-media-failure-tree.txt")
        log_file = work / "app.log"
        if log_file.exists():
            print("".join(log_file.read_text(errors="replace").splitlines(True)[-40:]), file=sys.stderr)
        code = 1
    finally:
        for child in reversed(children):
            end(child)
        end_leftovers()
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(code)
