#!/usr/bin/env python3
"""The real window as a user meets it: `vireo FILE` started as a whole process under its own
Xvfb, sized, driven with xdotool (real X input through the XTest extension), every frame counted
when its buffer swap returns (bench/swapshim.c, preloaded, logs CLOCK_MONOTONIC per swap).

Figures:
  turn     frames/s while a held mouse turns the view (moves every few ms for some seconds:
           the window draws as fast as it can, the rest of the moves wait in the queue)
  release  ms from sending the mouseup after a short drag to the swap of the still frame
           (the first swap after it; the moving frames were all shown before the mouseup)
Each case runs the builds given side by side, in turns (build A, build B, build A, ...), each in
a process of its own, the machine's load read before and after.

  bench/window_bench.py --build main=/path/to/main/build --build new=build \\
      --size 1280x1024 --size 1920x1080 --grid 1001 --grid 2001 --rounds 3

--scales compares the dB scale with the exposure scale (ICNIRP 2020, general public, 145 MHz,
E and H, switched on through Scale > Exposure... with the keyboard) on the E + H sample slice.
Run it under /work/wt/benchlock on a quiet machine; it takes about a minute a round and case.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def now_ns():
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC)


def xdo(env, *args):
    subprocess.run(["xdotool", *map(str, args)], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_swaps(path):
    try:
        with open(path) as f:
            return [int(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def wait_quiet(log, quiet_s, limit_s):
    """Waits until no swap came for quiet_s (at most limit_s); the swaps so far."""
    end = time.monotonic() + limit_s
    count = -1
    last_change = time.monotonic()
    while time.monotonic() < end:
        swaps = read_swaps(log)
        if len(swaps) != count:
            count = len(swaps)
            last_change = time.monotonic()
        elif time.monotonic() - last_change >= quiet_s:
            break
        time.sleep(0.02)
    return read_swaps(log)


def load():
    return os.getloadavg()[0]


class Window:
    """One vireo process with the swap log, its window at (0, 0) and the size asked for."""

    def __init__(self, build, sample, size, display, shim, scratch):
        self.log = os.path.join(scratch, "swaps")
        if os.path.exists(self.log):
            os.remove(self.log)
        cfg = os.path.join(scratch, "config")
        shutil.rmtree(cfg, ignore_errors=True)
        os.makedirs(cfg)
        self.env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1",
                        QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=cfg, HOME=scratch)
        run_env = dict(self.env, LD_PRELOAD=shim, VIREO_SWAP_LOG=self.log)
        self.proc = subprocess.Popen([os.path.join(build, "vireo"), sample], env=run_env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                              str(self.proc.pid)], env=self.env, capture_output=True, text=True,
                             timeout=60)
        self.wid = out.stdout.split()[0]
        wait_quiet(self.log, 1.0, 60)  # the file read and its first frames
        if size:
            w, h = size
            xdo(self.env, "windowsize", self.wid, w, h)
            xdo(self.env, "windowmove", self.wid, 0, 0)
        else:
            xdo(self.env, "windowmove", self.wid, 0, 0)
        wait_quiet(self.log, 1.0, 30)
        geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.wid],
                             env=self.env, capture_output=True, text=True).stdout
        g = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        self.width, self.height = int(g["WIDTH"]), int(g["HEIGHT"])
        # In the 3D panel (right of the controls, above the bars).
        self.at = (int(0.55 * self.width), int(0.45 * self.height))

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def exposure_on(self):
        """Scale > Exposure... (Linear, dB, Exposure...) and OK with the dialog's defaults."""
        xdo(self.env, "mousemove", *self.at)
        xdo(self.env, "windowfocus", "--sync", self.wid)
        xdo(self.env, "key", "alt+s")
        time.sleep(0.5)
        xdo(self.env, "key", "Down", "Down", "Return")
        time.sleep(1.0)
        xdo(self.env, "key", "Return")
        wait_quiet(self.log, 1.0, 30)

    def shot(self, path):
        """A screenshot of the window (to look at what was measured)."""
        xwd = subprocess.run(["xwd", "-silent", "-id", self.wid], env=self.env,
                             capture_output=True, check=True).stdout
        subprocess.run(["convert", "xwd:-", path], input=xwd, check=True)

    def turn(self, seconds, every_s=0.004):
        """frames/s while the held mouse turns the view for `seconds`."""
        x, y = self.at
        xdo(self.env, "mousemove", x, y)
        xdo(self.env, "mousedown", 1)
        wait_quiet(self.log, 0.5, 10)
        moves = []
        for i in range(int(seconds / every_s)):
            d = (3, 1) if i % 40 < 20 else (-3, -1)
            moves += ["mousemove_relative", "--", d[0], d[1], "sleep", every_s]
        t0 = now_ns()
        xdo(self.env, *moves)
        t1 = now_ns()
        wait_quiet(self.log, 0.5, 20)
        xdo(self.env, "mouseup", 1)
        wait_quiet(self.log, 0.8, 20)
        # From the first frame a quarter second in to the last frame before the moves ended.
        shown = [t for t in read_swaps(self.log) if t0 + 250_000_000 <= t <= t1]
        if len(shown) < 2:
            return 0.0
        return (len(shown) - 1) * 1e9 / (shown[-1] - shown[0])

    def release(self, k):
        """ms from the mouseup after a short drag to the swap of the still frame."""
        x, y = self.at
        dx = 4 if k % 2 else -4
        xdo(self.env, "mousemove", x, y)
        xdo(self.env, "mousedown", 1, "mousemove_relative", "--", dx, 1, "sleep", 0.05,
            "mousemove_relative", "--", dx, 1)
        before = wait_quiet(self.log, 0.4, 10)
        t_up = now_ns()
        xdo(self.env, "mouseup", 1)
        after = [t for t in wait_quiet(self.log, 0.8, 20) if t > t_up]
        if not after or len(before) and before[-1] > t_up:
            return None
        return (after[0] - t_up) * 1e-6, len(after)


def stats(v):
    v = sorted(v)
    if not v:
        return {}
    return {"median": statistics.median(v), "low": v[0], "high": v[-1], "n": len(v)}


def fmt(s, unit):
    if not s:
        return "-"
    return "%.1f %s (%.1f-%.1f, n=%d)" % (s["median"], unit, s["low"], s["high"], s["n"])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", action="append", required=True, help="NAME=BUILD_DIR")
    ap.add_argument("--size", action="append", default=[],
                    help="WxH, or 'default' for the window's own size")
    ap.add_argument("--grid", action="append", type=int, default=[])
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--releases", type=int, default=6, help="releases a window and round")
    ap.add_argument("--turn-seconds", type=float, default=3.0)
    ap.add_argument("--no-turn", action="store_true")
    ap.add_argument("--no-release", action="store_true")
    ap.add_argument("--scales", action="store_true",
                    help="dB against exposure on the E + H slice of the first --grid")
    ap.add_argument("--json", help="write every figure here")
    ap.add_argument("--shots", help="a folder: a screenshot of each window before it is driven")
    a = ap.parse_args()
    builds = [b.split("=", 1) for b in a.build]
    sizes = [None if s == "default" else tuple(map(int, s.split("x"))) for s in a.size or
             ["default"]]
    grids = a.grid or [1001]
    shim_of = {name: os.path.join(d, "bench", "vireo-swapshim.so") for name, d in builds}
    sample_tool = os.path.join(builds[0][1], "bench", "vireo-bench-samplefile")

    def sample(kind, n):
        return subprocess.run([sample_tool, kind, str(n)], check=True, capture_output=True,
                              text=True).stdout.strip()

    scratch = tempfile.mkdtemp(prefix="vireo-window-bench-")
    display = ":%d" % (100 + os.getpid() % 800)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1200x24", "-nolisten",
                             "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    results = []
    try:
        cases = []
        if a.scales:
            for size in sizes:
                for scale in ("dB", "exposure"):
                    cases.append(("scales", grids[0], size, scale))
        else:
            for size in sizes:
                for n in grids:
                    cases.append(("view", n, size, None))
        print("load before: %.2f" % load(), flush=True)
        for r in range(a.rounds):
            for kind, n, size, scale in cases:
                for name, build in builds:
                    file = sample("exposure" if kind == "scales" else "hump", n)
                    l0 = load()
                    w = Window(build, file, size, display, shim_of[name], scratch)
                    try:
                        if scale == "exposure":
                            w.exposure_on()
                        if a.shots:
                            os.makedirs(a.shots, exist_ok=True)
                            w.shot(os.path.join(a.shots, "%d-%s-%d-%dx%d-%s.png" % (
                                r, name, n, w.width, w.height, scale or "view")))
                        res = {"round": r, "build": name, "grid": n, "scale": scale,
                               "window": "%dx%d" % (w.width, w.height)}
                        if not a.no_turn:
                            res["fps"] = w.turn(a.turn_seconds)
                        if not a.no_release and kind == "view":
                            rel = [w.release(k) for k in range(a.releases)]
                            res["release_ms"] = [x[0] for x in rel if x]
                            res["swaps_after_release"] = [x[1] for x in rel if x]
                    finally:
                        w.close()
                    res["load"] = (l0, load())
                    results.append(res)
                    print(json.dumps(res), flush=True)
        print("load after: %.2f" % load(), flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(results, f, indent=1)
    # Summary: each case with each build, medians and ranges over every round.
    keys = sorted({(r["window"], r["grid"], r["scale"] or "") for r in results})
    for window, n, scale in keys:
        for name, _ in builds:
            rs = [r for r in results if r["build"] == name and r["window"] == window and
                  r["grid"] == n and (r["scale"] or "") == scale]
            fps = [r["fps"] for r in rs if "fps" in r]
            rel = [m for r in rs for m in r.get("release_ms", [])]
            loads = [x for r in rs for x in r["load"]]
            print("%-9s %5d² %-8s %-6s turn %s   release %s   load %.1f-%.1f" %
                  (window, n, scale, name, fmt(stats(fps), "f/s"), fmt(stats(rel), "ms"),
                   min(loads), max(loads)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
