#!/usr/bin/env python3
"""`vireo --export-image` of the 101 x 101 x 101 E + H sample (165 MB) in 3D against ParaView's
pvbatch doing the same (bench/pvbatch_slice.py: open the file, cut the plane, colour it, write a
PNG of the same size), both as whole processes, in turns: each build, then pvbatch, round after
round. pvbatch reads the field as the .vti that `vireo --export-vtk` writes of the sample (its
E magnitudes only); it needs an X display, so it gets an Xvfb of its own (started once, before
the rounds), while vireo runs without a display as a user's script runs it.

  bench/paraview_bench.py --build new=build [--build main=../main/build] [--rounds 11]

Figures: median, lowest and highest wall time of each side, CPU time, and pvbatch's median over
each build's; the machine's load before and after. Skips with a line where pvbatch is missing.
Run it under /work/wt/benchlock on a quiet machine (about 3 s a round).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(argv, env):
    """Wall and CPU seconds of one whole process, which must exit 0."""
    t0 = time.perf_counter()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    err = p.stderr.read().decode(errors="replace")
    p.stderr.close()
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit(f"paraview_bench: {argv[0]} failed ({p.returncode}): {err.strip()[-400:]}")
    return wall, usage.ru_utime + usage.ru_stime


def start_xvfb():
    """An Xvfb on a free display: (process, ':N')."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            sys.exit("paraview_bench: Xvfb did not start")
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def spread(v):
    return statistics.median(v), min(v), max(v)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", action="append", default=[],
                    help="NAME=BUILD_DIR of a build whose vireo runs (repeatable)")
    ap.add_argument("--rounds", type=int, default=11)
    ap.add_argument("--slice", type=int, default=50, help="the Z index of the plane (0..100)")
    ap.add_argument("--size", default="553x380", help="picture size WxH (vireo's default)")
    args = ap.parse_args()
    pvbatch = shutil.which("pvbatch")
    if not pvbatch:
        print("paraview_bench: pvbatch not found (ParaView is not installed): skipped")
        return 0
    builds = [b.split("=", 1) if "=" in b else ("this", b) for b in args.build or ["build"]]
    width, height = (int(v) for v in args.size.split("x"))
    for name, d in builds:
        if not os.access(os.path.join(d, "vireo"), os.X_OK):
            sys.exit(f"paraview_bench: no vireo in {d} ({name})")

    headless = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    sample = subprocess.run([os.path.join(builds[0][1], "bench", "vireo-bench-samplefile"), "cube"],
                            check=True, capture_output=True, text=True).stdout.strip()
    work = tempfile.mkdtemp(prefix="vireo-paraview-bench-")
    xvfb = None
    try:
        vti = os.path.join(work, "field.vti")
        run([os.path.join(builds[0][1], "vireo"), "--export-vtk", vti, sample], headless)
        pv_env = dict(headless)
        if os.environ.get("DISPLAY"):
            pv_env["DISPLAY"] = os.environ["DISPLAY"]
        else:
            xvfb, pv_env["DISPLAY"] = start_xvfb()
        slice_arg = f"50,50,{args.slice}"
        sides = [(name, [os.path.join(d, "vireo"), "--export-image",
                         os.path.join(work, name + ".png"), sample, "--slice", slice_arg,
                         "--size", args.size], headless) for name, d in builds]
        sides.append(("pvbatch", [pvbatch, os.path.join(HERE, "pvbatch_slice.py"), vti,
                                  os.path.join(work, "pvbatch.png"), str(args.slice), str(width),
                                  str(height)], pv_env))
        for _, argv, env in sides * 2:  # warm: the files, the libraries, the shader caches
            run(argv, env)
        walls = {name: [] for name, _, _ in sides}
        cpus = {name: [] for name, _, _ in sides}
        load_before = os.getloadavg()
        for r in range(args.rounds):
            order = sides if r % 2 == 0 else sides[::-1]
            for name, argv, env in order:
                wall, cpu = run(argv, env)
                walls[name].append(wall)
                cpus[name].append(cpu)
        load_after = os.getloadavg()
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    print(f"sample {sample}: 101 x 101 x 101 E + H, plane Z index {args.slice}, {args.size}; "
          f"pvbatch reads {os.path.basename(vti)} (E magnitudes) that vireo --export-vtk wrote")
    print(f"{args.rounds} rounds; load {' '.join(f'{v:.2f}' for v in load_before)} before, "
          f"{' '.join(f'{v:.2f}' for v in load_after)} after")
    for name, _, _ in sides:
        m, lo, hi = spread(walls[name])
        print(f"  {name:10s} {m * 1e3:8.1f} ms  [{lo * 1e3:.1f} .. {hi * 1e3:.1f}]  "
              f"CPU {statistics.median(cpus[name]) * 1e3:.1f} ms")
    pv = statistics.median(walls["pvbatch"])
    for name, _ in builds:
        print(f"  pvbatch / {name}: {pv / statistics.median(walls[name]):.1f} x (target 30 x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
