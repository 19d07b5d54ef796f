#!/usr/bin/env python3
"""CPU of the open, idle dashboard: all processes of the program (the web
engine's children included), as % of one core over a window of seconds.

Each run starts the program under its own Xvfb, private HOME and session bus,
opens the dashboard, optionally clicks a sidebar tab, waits, and measures.
Runs go side by side (their own X servers); the figure is CPU time, so a busy
machine changes it little. A benchmark, not a test.
  python3 scripts/compare/dashboard_cpu.py --morvanith build/release/src/app/morvanith --tab stats
"""
import argparse, os, statistics, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import Session  # noqa: E402

# Sidebar rows, top to bottom, as the shell lists them.
TABS = ["today", "reminders", "workouts", "stats", "settings"]


def window_geometry(s, wid):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=s.env,
                         capture_output=True, text=True).stdout
    vals = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return int(vals["X"]), int(vals["Y"])


def click_tab(s, tab, first_row_y, row_step):
    wid = s.windows()[0]
    x, y = window_geometry(s, wid)
    i = TABS.index(tab)
    subprocess.run(["xdotool", "mousemove", str(x + 80), str(y + first_row_y + i * row_step), "click", "1",
                    "mousemove", "1900", "1070"], env=s.env, check=True)


def one_run(exe, tab, secs, settle, shot, row_y, row_step, env):
    s = Session()
    s.env.update(env)
    try:
        s.start([exe])
        if not s.wait_window(60):
            return None
        time.sleep(3)
        if tab != "today":
            click_tab(s, tab, row_y, row_step)
        time.sleep(settle)
        if shot:
            subprocess.run(["import", "-window", "root", shot], env=s.env, check=False)
        return s.cpu(secs)
    finally:
        s.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--morvanith", required=True)
    ap.add_argument("--tab", default="today", choices=TABS)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--secs", type=float, default=60)
    ap.add_argument("--settle", type=float, default=7)
    ap.add_argument("--parallel", type=int, default=3)
    ap.add_argument("--shot", default="", help="screenshot of the first run before measuring")
    ap.add_argument("--row-y", type=int, default=90, help="first sidebar row, from the window's top")
    ap.add_argument("--row-step", type=int, default=36)
    ap.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program's environment")
    a = ap.parse_args()
    exe = os.path.realpath(a.morvanith)
    with ThreadPoolExecutor(a.parallel) as pool:
        futs = [pool.submit(one_run, exe, a.tab, a.secs, a.settle, a.shot if i == 0 else "", a.row_y, a.row_step,
                            dict(e.split("=", 1) for e in a.env))
                for i in range(a.runs)]
        vals = [f.result() for f in futs]
    got = [v for v in vals if v is not None]
    print(f"tab={a.tab} env={' '.join(a.env)} runs={' '.join(f'{v:.2f}' for v in got)} median={statistics.median(got):.2f} "
          f"% of a core over {a.secs:g} s")


if __name__ == "__main__":
    main()
