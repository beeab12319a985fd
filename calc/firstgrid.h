#pragma once
// The first sampling grid the setup offers for an antenna when nothing is loaded: the wires'
// extent in X and Y with room on each side, one level at the middle of their height.

#include "antennageometry.h"
#include "fieldstore.h"

// The steps in X and Y of the first grid.
inline constexpr int kFirstGridSteps = 50;

// X and Y over the extent plus half a wavelength at `mhz` on each side (no frequency, `mhz` <= 0:
// plus half the extent's largest side; 1 m for a single point), rounded outwards to the
// millimetre; Z one level at the middle of the height, lifted by firstGridLift above wires that
// lie in one plane. nx = ny = kFirstGridSteps + 1, nz = 1. An empty extent gives the zeros of an
// empty view.
ViewExtents firstGrid(const GeometryExtent& e, double mhz);

// How far the first grid's level lies above the plane of wires that do not span Z: a tenth of
// the wavelength at `mhz` (no frequency: a tenth of the padding firstGrid uses), rounded to the
// millimetre, so that the field at the wires' ends (tens of kV/m) does not set the scale. 0
// when the wires span Z (the level at mid-height lies between them) or the extent is empty.
double firstGridLift(const GeometryExtent& e, double mhz);
