#pragma once
// What the boundary of the window shows and its texts: plain functions, no widgets.

#include "bodyboundary.h"
#include "exposurefeature.h"
#include "isosurface.h"

#include <array>
#include <initializer_list>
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
    // Of the whole-body average over a person's height (the exposure dialog's choice): the
    // averaged map's level curve swept over `span` (bodyboundary.h).
    bool body = false;
    BodySpan span;
};

// The boundary of `setup` on the store's sets; `exposure`: the exposure dialog's choice (with
// its person's-height average on, the boundary is that of the average) and `rule` the
// quotients it gives (ExposureFeature::ruleFor; null with `ruleError` when none);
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

// The words of the texts below, in the chosen language (English as built in); %1, %2, ...
// stand for the numbers.
struct BoundaryWords {
    std::string status = "Boundary %1:";
    std::string none = "no point over the level";
    std::string radius = "r";
    std::string from = "The region over %1, measured from %2 at (%3) m";
    std::string fromFeed = "the feed", fromCentre = "the centre of the grid";
    std::string noPoint = "No point of the field is over the level.";
    std::string box = "Box:";
    std::string cylinder = "Vertical cylinder about that point: radius %1, z %2 .. %3 m";
    std::string triangles = "%1 triangles";
    std::string notClosed = "Not closed: %1. Distances marked > are only lower bounds.";
    std::string body = "body average, z %1 .. %2 m";
};

// `text` with %1, %2, ... replaced by `args` in turn.
std::string fillIn(std::string text, std::initializer_list<std::string> args);

// The level and, for the body average, its span: "100 % (body average, z 0 .. 1.8 m)".
std::string boundaryLevelText(const BoundaryResult& r, const BoundaryWords& w = {});
// One line for the status bar: "Boundary 100 %: +x 1.83 m, -x 0.40 m, ... r 1.83 m", or
// "Boundary 100 %: no point over the level"; an open region adds its message.
std::string boundaryStatusText(const BoundaryResult& r, const BoundaryWords& w = {});
// The dialog's lines: the six distances, the box, the cylinder, from where, and the message.
std::string boundaryExtentText(const BoundaryResult& r, const BoundaryWords& w = {});
