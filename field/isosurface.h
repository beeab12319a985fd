#pragma once
// The surface where a value of a 3-D field crosses a level (the compliance boundary), its
// extent about a centre and whether the region over the level reaches the grid's sides. No
// toolkit here.
//
// The surface is extracted by marching tetrahedra: every grid cell is cut into six tetrahedra
// around its main diagonal, which leaves no ambiguous case and, since neighbouring cells cut
// their shared faces along the same diagonal, no crack. The values are asked for a Z plane at a
// time on every core, each plane once, and kept as one number a point (a tenth of the records);
// the cells are then shared out in slabs of Z levels.

#include "exposure.h"
#include "records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The value the level is compared with, at a record of a set on the grid.
class BoundaryValues {
public:
    virtual ~BoundaryValues() = default;
    // The values of `n` consecutive records from record `first`.
    virtual void fill(std::size_t first, std::size_t n, double* out) const = 0;
    double at(std::size_t index) const {
        double v = 0;
        fill(index, 1, &v);
        return v;
    }
};

// The magnitude of one set (|E| in V/m or |H| in A/m).
class MagnitudeValues : public BoundaryValues {
public:
    explicit MagnitudeValues(std::span<const FieldPoint> points) : m_points(points) {}
    void fill(std::size_t first, std::size_t n, double* out) const override;

private:
    std::span<const FieldPoint> m_points;
};

// The exposure quotient Q of the assessment's rule (1 = 100 % of the reference level).
class QuotientValues : public BoundaryValues {
public:
    explicit QuotientValues(const ExposureRule& rule) : m_rule(rule) {}
    void fill(std::size_t first, std::size_t n, double* out) const override;

private:
    const ExposureRule& m_rule;
};

// Every `step`-th point of a grid on each axis, from its first point: a coarse copy for
// pictures that show no more detail (frames while the view turns). The values are the full
// grid's at those points.
GridSpec subsampledGrid(const GridSpec& full, int32_t step);
class SubsampledValues : public BoundaryValues {
public:
    SubsampledValues(const BoundaryValues& full, const GridSpec& fullGrid, int32_t step);
    void fill(std::size_t first, std::size_t n, double* out) const override;

private:
    const BoundaryValues& m_full;
    GridSpec m_fullGrid, m_grid;
    int32_t m_step;
};

// One corner of a triangle: its position (m) and the surface's outward normal there.
struct SurfaceVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
};

// Storage for vertices that their writer fills at once: growing it leaves the new vertices
// unset rather than clearing them first (a vertex is an aggregate of floats, an implicit-lifetime
// type, so its objects exist as soon as the storage does).
template <class T> struct UnsetAllocator : std::allocator<T> {
    using value_type = T;
    UnsetAllocator() = default;
    template <class U> UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U> void construct(U*) noexcept {}
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
using SurfaceVertices = std::vector<SurfaceVertex, UnsetAllocator<SurfaceVertex>>;

// The sides of the grid, in the order the extent lists them.
enum class GridSide { PlusX = 0, MinusX, PlusY, MinusY, PlusZ, MinusZ };
const char* gridSideName(GridSide s); // "+x", "-x", ...

struct Isosurface {
    // Every three vertices are one triangle, wound counter-clockwise seen from outside (from
    // where the value is at or below the level).
    SurfaceVertices vertices;
    // Some grid point is over the level (a value above it, or one that is not a number).
    bool anyOver = false;
    // The region over the level reaches that side of the grid (the surface is open there).
    std::array<bool, 6> open{};
    // The box of the grid points over the level, m (valid when anyOver).
    double overMin[3] = {0, 0, 0}, overMax[3] = {0, 0, 0};
    std::size_t triangles() const { return vertices.size() / 3; }
    bool closed() const {
        for (bool o : open)
            if (o)
                return false;
        return true;
    }
};

// The surface where `values` crosses `level` on `grid` (at least 2 points on every axis).
// Points with a value above the level (or not a number) are inside. `threads`: 0 for every
// core the process may use.
Isosurface extractIsosurface(const GridSpec& grid, const BoundaryValues& values, double level,
                             unsigned threads = 0);

// The extent of the boundary about a centre (the antenna's feed, or the field's centre).
struct BoundaryExtent {
    double centre[3] = {0, 0, 0};
    // The largest distance of the boundary from the centre along +x, -x, +y, -y, +z, -z (m);
    // negative where the whole region lies on the other side of the centre. Where the region
    // is open on that side the distance is only a lower bound: the grid's edge (`atLeast`).
    std::array<double, 6> reach{};
    std::array<bool, 6> atLeast{};
    // The smallest box that holds the boundary, min and max of x, y, z.
    double boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
    // The smallest vertical cylinder about the centre's x, y that holds it: its radius and the
    // heights of its ends; `radiusAtLeast`: the region reaches a side in x or y.
    double radius = 0, zMin = 0, zMax = 0;
    bool radiusAtLeast = false;
};

// The extent of `s` about (cx, cy, cz) on `grid`: of its vertices and of the grid points
// over the level (which an open surface does not enclose), and on every open side the grid's
// edge, so that no distance is shorter than the region over the level reaches on the grid.
BoundaryExtent boundaryExtent(const Isosurface& s, const GridSpec& grid, double cx, double cy,
                              double cz);

// The centre of the grid, m.
std::array<double, 3> gridCentre(const GridSpec& grid);

// "the region over LEVEL reaches the grid's +x side: compute a larger grid" (the sides joined
// with "and"), or empty for a closed boundary. `level`: "100 %", "27.5 V/m".
std::string openBoundaryMessage(const Isosurface& s, const std::string& level);

// Why the grid has no 3-D boundary (a single plane or line), or empty.
std::string boundaryGridError(const GridSpec& grid);
