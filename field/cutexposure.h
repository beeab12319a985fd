#pragma once
// The exposure statistics of one plane of any cut (plane.h): a vertical plane's points are
// read in place, as the views read them.

#include "exposure.h"
#include "plane.h"

#include <span>

// What planeExposure gives for a Z level, over the plane of `layout` whose first record is
// `first` in the rule's sets. The box of the points over 100 % is in the plane's own axes:
// xMin .. xMax along its first axis (u), yMin .. yMax along its second (v); the largest
// point keeps its true x, y and z. A horizontal layout gives planeExposure's answer.
PlaneExposure cutExposure(const ExposureRule& rule, std::span<const FieldPoint> grid,
                          std::size_t first, const PlaneLayout& layout);
