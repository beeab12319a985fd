#include "isosurface.h"

#include "grid.h"
#include "parallel.h"

#include <algorithm>
#include <cmath>

#include <sys/mman.h>

void MagnitudeValues::fill(std::size_t first, std::size_t n, double* out) const {
    const FieldPoint* p = m_points.data() + first;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = p[i].magnitude;
}

void QuotientValues::fill(std::size_t first, std::size_t n, double* out) const {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = m_rule.quotientAt(first + i);
}

GridSpec subsampledGrid(const GridSpec& full, int32_t step) {
    GridSpec g = full;
    step = std::max(step, 1);
    auto axis = [step](double start, double stop, int32_t n, double& outStop, int32_t& outN) {
        outN = n <= 1 ? n : (n - 1) / step + 1;
        outStop = axisCoord(start, stop, n, (outN - 1) * step);
    };
    axis(full.xStart, full.xStop, full.nx, g.xStop, g.nx);
    axis(full.yStart, full.yStop, full.ny, g.yStop, g.ny);
    axis(full.zStart, full.zStop, full.nz, g.zStop, g.nz);
    return g;
}

SubsampledValues::SubsampledValues(const BoundaryValues& full, const GridSpec& fullGrid,
                                   int32_t step)
    : m_full(full), m_fullGrid(fullGrid), m_grid(subsampledGrid(fullGrid, step)),
      m_step(std::max(step, 1)) {}

void SubsampledValues::fill(std::size_t first, std::size_t n, double* out) const {
    const std::size_t nx = std::size_t(m_grid.nx), ny = std::size_t(m_grid.ny);
    for (std::size_t q = 0; q < n; ++q) {
        const std::size_t i = first + q;
        const auto ix = int32_t(i % nx), iy = int32_t(i / nx % ny), iz = int32_t(i / nx / ny);
        out[q] = m_full.at(std::size_t(
            recordIndex(m_fullGrid.nx, m_fullGrid.ny, ix * m_step, iy * m_step, iz * m_step)));
    }
}

const char* gridSideName(GridSide s) {
    static const char* const names[] = {"+x", "-x", "+y", "-y", "+z", "-z"};
    return names[int(s)];
}

std::string boundaryGridError(const GridSpec& g) {
    if (g.nx < 2 || g.ny < 2 || g.nz < 2)
        return "the field has " + std::to_string(g.nx) + " x " + std::to_string(g.ny) + " x " +
               std::to_string(g.nz) +
               " points: a boundary needs a 3-D grid of at least 2 points on every axis";
    return {};
}

std::array<double, 3> gridCentre(const GridSpec& g) {
    return {(g.xStart + g.xStop) / 2, (g.yStart + g.yStop) / 2, (g.zStart + g.zStop) / 2};
}

namespace {

// Asks for huge pages under a big buffer not yet touched (a hint: without them it is plain
// memory); the first touch then takes a fault every 2 MB, not every 4 kB.
void adviseHugePages(void* p, std::size_t bytes) {
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kPage - 1) / kPage * kPage;
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) / kPage * kPage;
    if (bytes >= (std::size_t(8) << 20) && end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Over the level: above it, or not a number (a value that cannot be compared is never taken
// for one within the level).
inline bool over(double v, double level) {
    return !(v <= level);
}

// The six tetrahedra of a cell around its diagonal from corner 0 to corner 7 (corner bits: 1 x,
// 2 y, 4 z). Each face of the cell is cut along the diagonal from its lowest corner, as the
// neighbouring cell cuts it.
constexpr int kTets[6][4] = {{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7},
                             {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}};

struct Axes {
    std::vector<double> c[3];
};

struct SlabResult {
    SurfaceVertices vertices;
    bool anyOver = false;
    std::array<bool, 6> open{};
    double min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
};

class SlabExtractor {
public:
    // `all`: the values of every plane of the grid, one after the other.
    SlabExtractor(const GridSpec& g, const Axes& axes, const double* all, double level)
        : m_g(g), m_axes(axes), m_all(all), m_level(level),
          m_plane(std::size_t(g.nx) * std::size_t(g.ny)) {}

    void run(int32_t k0, int32_t k1, bool lastPlane, SlabResult& out) {
        m_out = &out;
        for (int32_t k = k0; k < k1; ++k) {
            const double* a = plane(k);
            const double* b = plane(k + 1);
            nodes(a, k);
            cells(a, b, k);
        }
        if (lastPlane)
            nodes(plane(k1), k1);
    }

private:
    const GridSpec& m_g;
    const Axes& m_axes;
    const double* m_all;
    double m_level;
    std::size_t m_plane;
    SlabResult* m_out = nullptr;

    const double* plane(int32_t k) const { return m_all + m_plane * std::size_t(k); }

    struct Corner {
        double p[3];
        double v;
        int32_t i, j, k;
    };

    // The points of plane k over the level: the box and the sides they touch.
    void nodes(const double* v, int32_t k) {
        SlabResult& r = *m_out;
        const int32_t nx = m_g.nx, ny = m_g.ny;
        for (int32_t j = 0; j < ny; ++j)
            for (int32_t i = 0; i < nx; ++i) {
                if (!over(v[std::size_t(j) * std::size_t(nx) + std::size_t(i)], m_level))
                    continue;
                const double p[3] = {m_axes.c[0][std::size_t(i)], m_axes.c[1][std::size_t(j)],
                                     m_axes.c[2][std::size_t(k)]};
                for (int a = 0; a < 3; ++a) {
                    r.min[a] = r.anyOver ? std::min(r.min[a], p[a]) : p[a];
                    r.max[a] = r.anyOver ? std::max(r.max[a], p[a]) : p[a];
                }
                r.anyOver = true;
                const int32_t idx[3] = {i, j, k}, n[3] = {nx, ny, m_g.nz};
                for (int a = 0; a < 3; ++a) {
                    const std::vector<double>& c = m_axes.c[a];
                    const bool rising = c.back() > c.front();
                    if (idx[a] == 0)
                        r.open[std::size_t(2 * a + (rising ? 1 : 0))] = true;
                    if (idx[a] == n[a] - 1)
                        r.open[std::size_t(2 * a + (rising ? 0 : 1))] = true;
                }
            }
    }

    double valueAt(int32_t i, int32_t j, int32_t k) {
        return plane(k)[std::size_t(j) * std::size_t(m_g.nx) + std::size_t(i)];
    }

    // The gradient of the value at a grid point: central differences inside, one-sided at
    // the grid's sides.
    void gradient(int32_t i, int32_t j, int32_t k, double g[3]) {
        const int32_t idx[3] = {i, j, k}, n[3] = {m_g.nx, m_g.ny, m_g.nz};
        for (int a = 0; a < 3; ++a) {
            int32_t lo[3] = {i, j, k}, hi[3] = {i, j, k};
            lo[a] = std::max(0, idx[a] - 1);
            hi[a] = std::min(n[a] - 1, idx[a] + 1);
            const double d = m_axes.c[a][std::size_t(hi[a])] - m_axes.c[a][std::size_t(lo[a])];
            g[a] = (valueAt(hi[0], hi[1], hi[2]) - valueAt(lo[0], lo[1], lo[2])) / d;
        }
    }

    // Where the level lies on the edge from a corner inside to one outside, with the normal
    // there (null when the gradient gives none).
    SurfaceVertex edgeVertex(const Corner& in, const Corner& out, bool& normal) {
        double t = (in.v - m_level) / (in.v - out.v);
        // A value that is not a number, or an infinite one, gives no crossing between the two:
        // the boundary is put at the corner outside, never nearer than the data shows.
        if (!(t >= 0 && t <= 1))
            t = 1;
        SurfaceVertex s;
        s.x = float(in.p[0] + t * (out.p[0] - in.p[0]));
        s.y = float(in.p[1] + t * (out.p[1] - in.p[1]));
        s.z = float(in.p[2] + t * (out.p[2] - in.p[2]));
        double ga[3], gb[3];
        gradient(in.i, in.j, in.k, ga);
        gradient(out.i, out.j, out.k, gb);
        double n[3];
        for (int a = 0; a < 3; ++a)
            n[a] = -((1 - t) * ga[a] + t * gb[a]);
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        normal = std::isfinite(len) && len > 0;
        if (normal) {
            s.nx = float(n[0] / len);
            s.ny = float(n[1] / len);
            s.nz = float(n[2] / len);
        }
        return s;
    }

    // A triangle of three edge vertices, wound so that it faces from the corners inside
    // (`inC`) towards those outside (`outC`); a triangle of no area is left out.
    void emit(SurfaceVertex a, SurfaceVertex b, SurfaceVertex c, bool na, bool nb, bool nc,
              const double inC[3], const double outC[3]) {
        const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double w[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                       u[0] * w[1] - u[1] * w[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(len > 0))
            return;
        const double d =
            n[0] * (outC[0] - inC[0]) + n[1] * (outC[1] - inC[1]) + n[2] * (outC[2] - inC[2]);
        if (d < 0) {
            std::swap(b, c);
            std::swap(nb, nc);
            for (double& x : n)
                x = -x;
        }
        auto faceNormal = [&](SurfaceVertex& v, bool has) {
            if (has)
                return;
            v.nx = float(n[0] / len);
            v.ny = float(n[1] / len);
            v.nz = float(n[2] / len);
        };
        faceNormal(a, na);
        faceNormal(b, nb);
        faceNormal(c, nc);
        m_out->vertices.push_back(a);
        m_out->vertices.push_back(b);
        m_out->vertices.push_back(c);
    }

    void tetrahedron(const Corner* const t[4]) {
        int inside[4], outside[4], ni = 0, no = 0;
        for (int q = 0; q < 4; ++q) {
            if (over(t[q]->v, m_level))
                inside[ni++] = q;
            else
                outside[no++] = q;
        }
        if (ni == 0 || no == 0)
            return;
        double inC[3] = {0, 0, 0}, outC[3] = {0, 0, 0};
        for (int a = 0; a < 3; ++a) {
            for (int q = 0; q < ni; ++q)
                inC[a] += t[inside[q]]->p[a] / ni;
            for (int q = 0; q < no; ++q)
                outC[a] += t[outside[q]]->p[a] / no;
        }
        bool n0 = false, n1 = false, n2 = false, n3 = false;
        if (ni == 1 || no == 1) {
            // One corner apart from the other three: one triangle across its three edges.
            const bool lone = ni == 1;
            const Corner& p = *t[lone ? inside[0] : outside[0]];
            SurfaceVertex v[3];
            bool nv[3];
            for (int q = 0; q < 3; ++q) {
                const Corner& o = *t[lone ? outside[q] : inside[q]];
                v[q] = lone ? edgeVertex(p, o, nv[q]) : edgeVertex(o, p, nv[q]);
            }
            emit(v[0], v[1], v[2], nv[0], nv[1], nv[2], inC, outC);
            return;
        }
        // Two inside, two outside: a quad across four edges, as two triangles.
        const Corner &p = *t[inside[0]], &q = *t[inside[1]];
        const Corner &r = *t[outside[0]], &s = *t[outside[1]];
        const SurfaceVertex pr = edgeVertex(p, r, n0), ps = edgeVertex(p, s, n1),
                            qs = edgeVertex(q, s, n2), qr = edgeVertex(q, r, n3);
        emit(pr, ps, qs, n0, n1, n2, inC, outC);
        emit(pr, qs, qr, n0, n2, n3, inC, outC);
    }

    void cells(const double* a, const double* b, int32_t k) {
        const int32_t nx = m_g.nx, ny = m_g.ny;
        std::vector<uint8_t> oa(m_plane), ob(m_plane);
        for (std::size_t i = 0; i < m_plane; ++i) {
            oa[i] = over(a[i], m_level);
            ob[i] = over(b[i], m_level);
        }
        Corner c[8];
        const Corner* tet[4];
        for (int32_t j = 0; j + 1 < ny; ++j)
            for (int32_t i = 0; i + 1 < nx; ++i) {
                const std::size_t at = std::size_t(j) * std::size_t(nx) + std::size_t(i);
                const std::size_t up = at + std::size_t(nx);
                const int n = oa[at] + oa[at + 1] + oa[up] + oa[up + 1] + ob[at] + ob[at + 1] +
                              ob[up] + ob[up + 1];
                if (n == 0 || n == 8)
                    continue;
                for (int q = 0; q < 8; ++q) {
                    const int dx = q & 1, dy = (q >> 1) & 1, dz = (q >> 2) & 1;
                    Corner& cq = c[q];
                    cq.i = i + dx;
                    cq.j = j + dy;
                    cq.k = k + dz;
                    cq.p[0] = m_axes.c[0][std::size_t(cq.i)];
                    cq.p[1] = m_axes.c[1][std::size_t(cq.j)];
                    cq.p[2] = m_axes.c[2][std::size_t(cq.k)];
                    const std::size_t idx = (dy ? up : at) + std::size_t(dx);
                    cq.v = dz ? b[idx] : a[idx];
                }
                for (const auto& t : kTets) {
                    for (int q = 0; q < 4; ++q)
                        tet[q] = &c[t[q]];
                    tetrahedron(tet);
                }
            }
    }
};

} // namespace

Isosurface extractIsosurface(const GridSpec& g, const BoundaryValues& values, double level,
                             unsigned threads) {
    Isosurface s;
    if (!boundaryGridError(g).empty())
        return s;
    Axes axes;
    const int32_t n[3] = {g.nx, g.ny, g.nz};
    const double start[3] = {g.xStart, g.yStart, g.zStart}, stop[3] = {g.xStop, g.yStop, g.zStop};
    for (int a = 0; a < 3; ++a) {
        axes.c[a].resize(std::size_t(n[a]));
        for (int32_t i = 0; i < n[a]; ++i)
            axes.c[a][std::size_t(i)] = axisCoord(start[a], stop[a], n[a], i);
    }
    const int32_t layers = g.nz - 1;
    if (threads == 0)
        threads = threadsFor(std::size_t(layers));
    // A few slabs a thread, so that one slab through the boundary's widest part does not keep
    // the others waiting.
    const int32_t slabs = std::min<int32_t>(layers, int32_t(threads) * 4);
    // Every plane's values first, a plane a job: the slabs then share them (a slab needs the
    // planes on either side too), and the records behind them are read once.
    const std::size_t plane = std::size_t(g.nx) * std::size_t(g.ny);
    std::vector<double, UnsetAllocator<double>> all(plane * std::size_t(g.nz));
    adviseHugePages(all.data(), all.size() * sizeof(double));
    runJobs(std::size_t(g.nz), threads,
            [&](std::size_t k) { values.fill(plane * k, plane, all.data() + plane * k); });
    std::vector<SlabResult> parts(static_cast<std::size_t>(slabs));
    runJobs(std::size_t(slabs), threads, [&](std::size_t job) {
        const int32_t k0 = int32_t(int64_t(layers) * int64_t(job) / slabs);
        const int32_t k1 = int32_t(int64_t(layers) * int64_t(job + 1) / slabs);
        SlabExtractor x(g, axes, all.data(), level);
        x.run(k0, k1, k1 == layers, parts[job]);
    });
    // The slabs' triangles one after the other, each slab copied (and given back) by a thread of
    // its own: one thread alone would spend longer on the fresh pages than the slabs took.
    std::vector<std::size_t> at(parts.size() + 1, 0);
    for (std::size_t j = 0; j < parts.size(); ++j)
        at[j + 1] = at[j] + parts[j].vertices.size();
    s.vertices.resize(at.back());
    adviseHugePages(s.vertices.data(), s.vertices.size() * sizeof(SurfaceVertex));
    runJobs(parts.size(), threads, [&](std::size_t j) {
        std::copy(parts[j].vertices.begin(), parts[j].vertices.end(),
                  s.vertices.begin() + std::ptrdiff_t(at[j]));
        parts[j].vertices = {};
    });
    for (const SlabResult& p : parts) {
        if (!p.anyOver)
            continue;
        for (int a = 0; a < 3; ++a) {
            s.overMin[a] = s.anyOver ? std::min(s.overMin[a], p.min[a]) : p.min[a];
            s.overMax[a] = s.anyOver ? std::max(s.overMax[a], p.max[a]) : p.max[a];
        }
        s.anyOver = true;
        for (std::size_t q = 0; q < 6; ++q)
            s.open[q] = s.open[q] || p.open[q];
    }
    return s;
}

BoundaryExtent boundaryExtent(const Isosurface& s, const GridSpec& g, double cx, double cy,
                              double cz) {
    BoundaryExtent e;
    e.centre[0] = cx;
    e.centre[1] = cy;
    e.centre[2] = cz;
    if (!s.anyOver)
        return e;
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = s.overMin[a];
        hi[a] = s.overMax[a];
    }
    double r2 = 0;
    for (const SurfaceVertex& v : s.vertices) {
        const double p[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
        r2 = std::max(r2, (p[0] - cx) * (p[0] - cx) + (p[1] - cy) * (p[1] - cy));
    }
    // The points over the level that an open surface leaves uncovered: the corners of their
    // box are as far as any of them lies (a bound above, the region itself may be narrower).
    const bool openXY = s.open[0] || s.open[1] || s.open[2] || s.open[3];
    if (openXY)
        for (double x : {s.overMin[0], s.overMax[0]})
            for (double y : {s.overMin[1], s.overMax[1]})
                r2 = std::max(r2, (x - cx) * (x - cx) + (y - cy) * (y - cy));
    // On an open side the region goes on beyond the grid: the box reaches the grid's edge and
    // the distance there is at least that.
    const double gmin[3] = {std::min(g.xStart, g.xStop), std::min(g.yStart, g.yStop),
                            std::min(g.zStart, g.zStop)};
    const double gmax[3] = {std::max(g.xStart, g.xStop), std::max(g.yStart, g.yStop),
                            std::max(g.zStart, g.zStop)};
    for (int a = 0; a < 3; ++a) {
        if (s.open[std::size_t(2 * a)])
            hi[a] = gmax[a];
        if (s.open[std::size_t(2 * a + 1)])
            lo[a] = gmin[a];
        e.boxMin[a] = lo[a];
        e.boxMax[a] = hi[a];
        e.reach[std::size_t(2 * a)] = hi[a] - e.centre[a];
        e.reach[std::size_t(2 * a + 1)] = e.centre[a] - lo[a];
        e.atLeast[std::size_t(2 * a)] = s.open[std::size_t(2 * a)];
        e.atLeast[std::size_t(2 * a + 1)] = s.open[std::size_t(2 * a + 1)];
    }
    e.radius = std::sqrt(r2);
    e.radiusAtLeast = openXY;
    e.zMin = lo[2];
    e.zMax = hi[2];
    return e;
}

std::string openBoundaryMessage(const Isosurface& s, const std::string& level) {
    std::vector<std::string> sides;
    for (std::size_t q = 0; q < 6; ++q)
        if (s.open[q])
            sides.emplace_back(gridSideName(GridSide(q)));
    if (sides.empty())
        return {};
    std::string list;
    for (std::size_t i = 0; i < sides.size(); ++i)
        list += (i == 0 ? "" : i + 1 == sides.size() ? " and " : ", ") + sides[i];
    return "the region over " + level + " reaches the grid's " + list +
           (sides.size() == 1 ? " side" : " sides") + ": compute a larger grid";
}
