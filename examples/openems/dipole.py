#!/usr/bin/python3
"""A half-wave dipole at 500 MHz in free space, simulated with openEMS (FDTD).

Writes into FOLDER (default: dipole-openems): the frequency-domain E and H dumps of a box around
the dipole (E.h5, H.h5), of a plane 10.5 cm above its feed (E-plane.h5, H-plane.h5) and the feed
port's voltage and current probes (port_ut_1, port_it_1), from which Vireo takes the input power,
and the structure with its dump settings (dipole.xml), from which Vireo checks the dumps' types.
The same dipole as a NEC-2 deck lies beside this script (dipole.nec).

Usage: /usr/bin/python3 dipole.py [FOLDER] [--threads N]
"""
import os
import sys

import numpy as np

# Debian's openEMS 0.0.35 ports still use np.float, which numpy 1.24 removed.
if not hasattr(np, "float"):
    np.float = float

from CSXCAD import ContinuousStructure
from openEMS import openEMS

F0 = 500e6            # Hz
C0 = 299792458.0
WAVELENGTH = C0 / F0  # 0.6 m
HALF_LENGTH = 0.145   # m: a thin half-wave dipole resonates a little short of lambda / 4
GAP = 0.01            # m: the feed gap at the centre
DOMAIN = 0.9          # m: the simulated box is +-DOMAIN on each axis (8 PML cells inside)
DUMP = 0.6            # m: the dumped box is +-DUMP
PLANE_Z = 0.105       # m: on a mesh line of the arm (0.005 + 0.01 k)


def smooth(fixed, coarse, fine, limit):
    """Mesh lines from -limit to limit: `fine` near the lines in `fixed`, growing to `coarse`."""
    lines = set()
    for f in fixed:
        lines.add(round(f, 6))
    x = max(fixed)
    step = fine
    while x < limit:
        step = min(coarse, step * 1.4)
        x += step
        lines.add(round(min(x, limit), 6))
    x = min(fixed)
    step = fine
    while x > -limit:
        step = min(coarse, step * 1.4)
        x -= step
        lines.add(round(max(x, -limit), 6))
    return sorted(lines)


def main():
    args = sys.argv[1:]
    threads = 2
    if "--threads" in args:
        i = args.index("--threads")
        threads = int(args[i + 1])
        del args[i:i + 2]
    folder = os.path.abspath(args[0] if args else "dipole-openems")

    fdtd = openEMS(NrTS=30000, EndCriteria=1e-3)
    fdtd.SetGaussExcite(F0, 0.5 * F0)
    fdtd.SetBoundaryCond(["PML_8"] * 6)
    csx = ContinuousStructure()
    fdtd.SetCSX(csx)
    grid = csx.GetGrid()
    grid.SetDeltaUnit(1)
    coarse = WAVELENGTH / 20
    grid.SetLines("x", smooth([-0.01, 0.0, 0.01], coarse, 0.01, DOMAIN))
    grid.SetLines("y", smooth([-0.01, 0.0, 0.01], coarse, 0.01, DOMAIN))
    arm = list(np.linspace(GAP / 2, HALF_LENGTH, 15))  # 1 cm cells along each arm
    zfixed = sorted([-z for z in arm] + arm)
    grid.SetLines("z", smooth(zfixed, coarse, 0.01, DOMAIN))

    wire = csx.AddMetal("dipole")
    wire.AddBox([0, 0, GAP / 2], [0, 0, HALF_LENGTH], priority=10)
    wire.AddBox([0, 0, -HALF_LENGTH], [0, 0, -GAP / 2], priority=10)
    fdtd.AddLumpedPort(1, 73, [0, 0, -GAP / 2], [0, 0, GAP / 2], "z", excite=1.0)

    for name, kind in (("E", 10), ("H", 11)):
        box = csx.AddDump(name, dump_type=kind, file_type=1, dump_mode=1, frequency=[F0])
        box.AddBox([-DUMP, -DUMP, -DUMP], [DUMP, DUMP, DUMP])
        plane = csx.AddDump(name + "-plane", dump_type=kind, file_type=1, dump_mode=1,
                            frequency=[F0])
        plane.AddBox([0, 0, PLANE_Z], [DUMP, DUMP, PLANE_Z])

    fdtd.Run(folder, cleanup=True, verbose=0, numThreads=threads)
    # The setup beside the dumps says their types and modes, which the dumps do not record.
    csx.Write2XML(os.path.join(folder, "dipole.xml"))
    print(folder)


if __name__ == "__main__":
    main()
