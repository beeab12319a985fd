#pragma once
// What the boundary of the window shows and its texts: plain functions, no widgets.

#include "exposurefeature.h"
#include "isosurface.h"

#include <array>
#include <optional>
#include <string>

struct FieldStore;
struct WireLine;

// The quantity of the boundary: the exposure quotient of the exposure dialog's choice at a
// percentage of the reference level, or |E| or |H| at a value.
struct BoundarySetup {
    enum class Quantity { Exposure = 0, E = 1, H = 2 };
    Quantity quantity = Quantity::Exposure;
    double percent = 100;
    double eLevel = 27.7, hLevel = 0.073; // V/m, A/m
};

struct BoundaryResult {
    Isosurface surface;
    BoundaryExtent extent;
    std::string level;     // "100 %", "27.7 V/m"
    bool fromFeed = false; // the distances are from the antenna's feed (else the grid's centre)
    // A coarser surface for frames while the view turns (empty: the surface itself will do).
    Isosurface motion;
};

// The boundary of `setup` on the store's sets; `exposure`: the exposure dialog's choice and
// `rule` the quotients it gives (ExposureFeature::ruleFor; null with `ruleError` when none);
// `feed`: the feed point when the antenna is known. A surface of more than `motionTriangles`
// triangles (when not 0) gets a coarser copy from every few grid points with about that many. None,
// with the message, when the field or the choice gives none (a flat grid, a set missing, a choice
// that does not fit).
std::optional<BoundaryResult> computeBoundary(const FieldStore& store, const BoundarySetup& setup,
                                              const ExposureSetup& exposure,
                                              const ExposureRule* rule,
                                              const std::string& ruleError,
                                              const std::optional<std::array<double, 3>>& feed,
                                              std::string& error, std::size_t motionTriangles = 0);

// The middle of the feed segment among the wires, if one is marked.
std::optional<std::array<double, 3>> feedPoint(std::span<const WireLine> wires);

// A distance in metres as the texts show it: "1.83 m", and "> 3.00 m" for a lower bound.
std::string distanceText(double metres, bool atLeast);

// One line for the status bar: "Boundary 100 %: +x 1.83 m, -x 0.40 m, ... r 1.83 m", or
// "Boundary 100 %: no point over the level"; an open region adds its message.
std::string boundaryStatusText(const BoundaryResult& r);
// The dialog's lines: the six distances, the box, the cylinder, from where, and the message.
std::string boundaryExtentText(const BoundaryResult& r);
