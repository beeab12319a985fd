/*
 * Computes the boundary surface of a field and words the result for the status bar and the dialog.
 * computeBoundary picks the values, the grid and a level from the setup, then either sweeps a
 * column-average curve over a body's height or extracts an isosurface, and measures the extent
 * from the feed or the grid's centre. The text functions read only the finished result and fill
 * its numbers into translatable sentences. Failures come back as an empty optional with the reason
 * in error.
 */
#include "boundarychoice.h"

#include "bodyboundary.h"

#include "fieldstore.h"
#include "numfmt.h"
#include "wires.h"

#include <cmath>

std::optional<BoundaryResult> computeBoundary(const FieldStore& s, const BoundarySetup& setup,
                                              const ExposureSetup& exposure,
                                              const ExposureRule* rule,
                                              const std::string& ruleError,
                                              const std::optional<std::array<double, 3>>& feed,
                                              std::string& error, std::size_t motionTriangles) {
    using Q = BoundarySetup::Quantity;
    BoundaryResult r;
    std::unique_ptr<BoundaryValues> values;
    const FieldSet* set = nullptr;
    double level = 0;
    if (setup.quantity == Q::Exposure) {
        if (!rule) {
            error = ruleError;
            return std::nullopt;
        }
        values = std::make_unique<QuotientValues>(*rule);
        set = exposure.fields == int(ExposureFields::H) ? &s.h : &s.e;
        // Quotients are compared with a fraction of the reference level: 100 % gives level 1, 50 %
        // gives 0.5.
        level = setup.percent / 100;
        r.level = formatGeneral(setup.percent) + " %";
    } else {
        const bool h = setup.quantity == Q::H;
        set = h ? &s.h : &s.e;
        if (!set->loaded) {
            error = h ? "no H field is loaded" : "no E field is loaded";
            return std::nullopt;
        }
        values = std::make_unique<MagnitudeValues>(set->points.span());
        level = h ? setup.hLevel : setup.eLevel;
        r.level = formatGeneral(level) + (h ? " A/m" : " V/m");
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative levels.
    if (!(level > 0) || !std::isfinite(level)) {
        error = "the level must be a positive number";
        return std::nullopt;
    }
    error = boundaryGridError(set->grid);
    if (!error.empty())
        return std::nullopt;
    const std::array<double, 3> c = feed.value_or(gridCentre(set->grid));
    r.fromFeed = feed.has_value();
    // The rule can be used without a check here, since an exposure setup without one has already
    // returned.
    if (setup.quantity == Q::Exposure && exposure.body && rule->showsColumnAverage()) {
        // The rule gives every point its column's average over the person's height: the map is
        // that of any level.
        const std::size_t plane = std::size_t(set->grid.nx) * std::size_t(set->grid.ny);
        // One plane of nx * ny values is enough, because each level would hold the same averages.
        std::vector<double> average(plane);
        values->fill(0, plane, average.data());
        r.body = true;
        r.span = bodySpanOnGrid(set->grid, exposure.bodyZ0, exposure.bodyHeight);
        r.surface = extractBodyBoundary(set->grid, average, level, r.span);
        r.extent = boundaryExtent(r.surface, set->grid, c[0], c[1], c[2]);
        return r;
    }
    r.surface = extractIsosurface(set->grid, *values, level);
    if (motionTriangles > 0 && r.surface.triangles() > motionTriangles) {
        // Triangles go with the square of the step.
        const auto step =
            int32_t(std::ceil(std::sqrt(double(r.surface.triangles()) / double(motionTriangles))));
        // Thinning can leave too few points for a surface; the motion copy then stays empty and
        // the full surface serves for turning too.
        const GridSpec coarse = subsampledGrid(set->grid, step);
        if (boundaryGridError(coarse).empty())
            r.motion = extractIsosurface(coarse, SubsampledValues(*values, set->grid, step), level);
    }
    r.extent = boundaryExtent(r.surface, set->grid, c[0], c[1], c[2]);
    return r;
}

// The first marked wire decides, and its midpoint is the mean of its two ends.
std::optional<std::array<double, 3>> feedPoint(std::span<const WireLine> wires) {
    for (const WireLine& w : wires)
        if (w.feed)
            return std::array<double, 3>{(w.x1 + w.x2) / 2, (w.y1 + w.y2) / 2, (w.z1 + w.z2) / 2};
    return std::nullopt;
}

std::string distanceText(double metres, bool atLeast) {
    return (atLeast ? "> " : "") + formatC("%.2f", metres) + " m";
}

// Each argument replaces the first occurrence of its own mark, and a mark missing from a
// translation is skipped. Marks are searched in the text as already filled, so an argument must
// not itself contain a later mark such as %2. A level like "100 %" is fine, as no digit follows
// its percent sign.
std::string fillIn(std::string text, std::initializer_list<std::string> args) {
    int n = 1;
    for (const std::string& a : args) {
        const std::string mark = "%" + std::to_string(n++);
        const std::size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, mark.size(), a);
    }
    return text;
}

std::string boundaryLevelText(const BoundaryResult& r, const BoundaryWords& w) {
    if (!r.body)
        return r.level;
    return r.level + " (" +
           fillIn(w.body, {formatGeneral(r.span.zLow), formatGeneral(r.span.zHigh)}) + ")";
}

// The reach is listed only when some point is over the level, since without one there is no extent
// to report. The index q serves both as the GridSide and as the position in the reach and atLeast
// arrays, so their orders must agree.
std::string boundaryStatusText(const BoundaryResult& r, const BoundaryWords& w) {
    std::string t = fillIn(w.status, {boundaryLevelText(r, w)}) + " ";
    if (!r.surface.anyOver)
        return t + w.none;
    const BoundaryExtent& x = r.extent;
    for (std::size_t q = 0; q < 6; ++q)
        t += std::string(q ? ", " : "") + gridSideName(GridSide(q)) + " " +
             distanceText(x.reach[q], x.atLeast[q]);
    t += ", " + w.radius + " " + distanceText(x.radius, x.radiusAtLeast);
    const std::string open = openBoundaryMessage(r.surface, r.level);
    return open.empty() ? t : t + " (" + open + ")";
}

// Begins with the level and the point measured from, also when no point is over the level, so the
// reader knows what was tried. The reference point is printed with three decimals, the distances
// with two.
std::string boundaryExtentText(const BoundaryResult& r, const BoundaryWords& w) {
    const BoundaryExtent& x = r.extent;
    std::string t =
        fillIn(w.from, {boundaryLevelText(r, w), r.fromFeed ? w.fromFeed : w.fromCentre,
                        formatC("%.3f", x.centre[0]) + ", " + formatC("%.3f", x.centre[1]) + ", " +
                            formatC("%.3f", x.centre[2])}) +
        "\n";
    if (!r.surface.anyOver)
        return t + w.noPoint + "\n";
    for (std::size_t q = 0; q < 6; ++q)
        t += std::string("  ") + gridSideName(GridSide(q)) + ": " +
             distanceText(x.reach[q], x.atLeast[q]) + "\n";
    const char* axis[3] = {"x", "y", "z"};
    t += w.box;
    for (int a = 0; a < 3; ++a)
        t += std::string(" ") + axis[a] + " " + formatC("%.2f", x.boxMin[a]) + " .. " +
             formatC("%.2f", x.boxMax[a]) + " m" + (a < 2 ? "," : "\n");
    t += fillIn(w.cylinder, {distanceText(x.radius, x.radiusAtLeast), formatC("%.2f", x.zMin),
                             formatC("%.2f", x.zMax)}) +
         "\n";
    t += fillIn(w.triangles, {std::to_string(r.surface.triangles())}) + "\n";
    const std::string open = openBoundaryMessage(r.surface, r.level);
    if (!open.empty())
        t += fillIn(w.notClosed, {open}) + "\n";
    return t;
}
