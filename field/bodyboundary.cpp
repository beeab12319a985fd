#include "bodyboundary.h"

#include "grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

BodySpan bodySpanOnGrid(const GridSpec& g, double z0, double height) {
    const double lo = std::min(g.zStart, g.zStop), hi = std::max(g.zStart, g.zStop);
    return {std::clamp(z0, lo, hi), std::clamp(z0 + height, lo, hi)};
}

namespace {

inline bool over(double v, double level) {
    return !(v <= level);
}

struct MapCorner {
    double x, y, v;
    int32_t i, j;
};

class BodyExtractor {
public:
    BodyExtractor(const GridSpec& g, std::span<const double> q, double level, const BodySpan& span,
                  Isosurface& out)
        : m_nx(g.nx), m_ny(g.ny), m_q(q), m_level(level), m_span(span), m_out(out) {
        for (int32_t i = 0; i < g.nx; ++i)
            m_x.push_back(axisCoord(g.xStart, g.xStop, g.nx, i));
        for (int32_t j = 0; j < g.ny; ++j)
            m_y.push_back(axisCoord(g.yStart, g.yStop, g.ny, j));
    }

    void run() {
        columns();
        for (int32_t j = 0; j + 1 < m_ny; ++j)
            for (int32_t i = 0; i + 1 < m_nx; ++i) {
                const MapCorner c0 = corner(i, j), c1 = corner(i + 1, j), c2 = corner(i, j + 1),
                                c3 = corner(i + 1, j + 1);
                triangle(c0, c1, c3);
                triangle(c0, c3, c2);
            }
    }

private:
    int32_t m_nx, m_ny;
    std::span<const double> m_q;
    double m_level;
    BodySpan m_span;
    Isosurface& m_out;
    std::vector<double> m_x, m_y;

    double value(int32_t i, int32_t j) const {
        return m_q[std::size_t(j) * std::size_t(m_nx) + std::size_t(i)];
    }
    MapCorner corner(int32_t i, int32_t j) const {
        return {m_x[std::size_t(i)], m_y[std::size_t(j)], value(i, j), i, j};
    }

    // The columns over the level: their box, and the sides of the grid they reach.
    void columns() {
        Isosurface& s = m_out;
        for (int32_t j = 0; j < m_ny; ++j)
            for (int32_t i = 0; i < m_nx; ++i) {
                if (!over(value(i, j), m_level))
                    continue;
                const double p[2] = {m_x[std::size_t(i)], m_y[std::size_t(j)]};
                for (int a = 0; a < 2; ++a) {
                    s.overMin[a] = s.anyOver ? std::min(s.overMin[a], p[a]) : p[a];
                    s.overMax[a] = s.anyOver ? std::max(s.overMax[a], p[a]) : p[a];
                }
                s.anyOver = true;
                const int32_t idx[2] = {i, j}, n[2] = {m_nx, m_ny};
                const std::vector<double>* axis[2] = {&m_x, &m_y};
                for (int a = 0; a < 2; ++a) {
                    const bool rising = axis[a]->back() > axis[a]->front();
                    if (idx[a] == 0)
                        s.open[std::size_t(2 * a + (rising ? 1 : 0))] = true;
                    if (idx[a] == n[a] - 1)
                        s.open[std::size_t(2 * a + (rising ? 0 : 1))] = true;
                }
            }
        s.overMin[2] = m_span.zLow;
        s.overMax[2] = m_span.zHigh;
    }

    // The map's gradient at a grid point: central differences inside, one-sided at the sides.
    void gradient(int32_t i, int32_t j, double g[2]) const {
        const int32_t i0 = std::max(0, i - 1), i1 = std::min(m_nx - 1, i + 1);
        const int32_t j0 = std::max(0, j - 1), j1 = std::min(m_ny - 1, j + 1);
        g[0] = (value(i1, j) - value(i0, j)) / (m_x[std::size_t(i1)] - m_x[std::size_t(i0)]);
        g[1] = (value(i, j1) - value(i, j0)) / (m_y[std::size_t(j1)] - m_y[std::size_t(j0)]);
    }

    // Where the level lies on the edge from a corner over it to one not, and the outward
    // normal there from the gradient (none when it gives none). Always worked out from the
    // corner over: both triangles of an edge find the same point.
    struct Crossing {
        double x, y;
        double nx = 0, ny = 0;
        bool normal = false;
    };
    Crossing crossing(const MapCorner& in, const MapCorner& out) const {
        double t = (in.v - m_level) / (in.v - out.v);
        // No crossing to be had from a value that is not a number or an infinite one: at the
        // corner outside, never nearer than the data shows.
        if (!(t >= 0 && t <= 1))
            t = 1;
        Crossing c{in.x + t * (out.x - in.x), in.y + t * (out.y - in.y)};
        double ga[2], gb[2];
        gradient(in.i, in.j, ga);
        gradient(out.i, out.j, gb);
        const double nx = -((1 - t) * ga[0] + t * gb[0]), ny = -((1 - t) * ga[1] + t * gb[1]);
        const double len = std::hypot(nx, ny);
        if (std::isfinite(len) && len > 0) {
            c.nx = nx / len;
            c.ny = ny / len;
            c.normal = true;
        }
        return c;
    }

    void push(double x, double y, double z, double nx, double ny, double nz) {
        m_out.vertices.push_back({float(x), float(y), float(z), float(nx), float(ny), float(nz)});
    }

    void triangle(const MapCorner& a, const MapCorner& b, const MapCorner& c) {
        const MapCorner* t[3] = {&a, &b, &c};
        // The region over the level inside the triangle: its corners over, and the crossings on
        // its edges, in the triangle's order.
        double px[4], py[4];
        int n = 0, crossings = 0;
        Crossing cross[2];
        double inX = 0, inY = 0, outX = 0, outY = 0;
        int ins = 0, outs = 0;
        for (int q = 0; q < 3; ++q) {
            const MapCorner& p = *t[q];
            const MapCorner& r = *t[(q + 1) % 3];
            const bool po = over(p.v, m_level), ro = over(r.v, m_level);
            if (po) {
                px[n] = p.x;
                py[n++] = p.y;
                inX += p.x;
                inY += p.y;
                ++ins;
            } else {
                outX += p.x;
                outY += p.y;
                ++outs;
            }
            if (po != ro) {
                const Crossing k = po ? crossing(p, r) : crossing(r, p);
                px[n] = k.x;
                py[n++] = k.y;
                cross[crossings++] = k;
            }
        }
        if (ins == 0)
            return;
        cap(px, py, n);
        if (outs == 0 || crossings != 2)
            return;
        wall(cross[0], cross[1], outX / outs - inX / ins, outY / outs - inY / ins);
    }

    // The region's polygon at the foot of the span, facing down, and at its top, facing up.
    void cap(const double* px, const double* py, int n) {
        for (int k = 1; k + 1 < n; ++k) {
            const double area =
                (px[k] - px[0]) * (py[k + 1] - py[0]) - (py[k] - py[0]) * (px[k + 1] - px[0]);
            if (!(area != 0))
                continue;
            // Counter-clockwise seen from above for the top, the other way for the foot.
            const int up1 = area > 0 ? k : k + 1, up2 = area > 0 ? k + 1 : k;
            push(px[0], py[0], m_span.zHigh, 0, 0, 1);
            push(px[up1], py[up1], m_span.zHigh, 0, 0, 1);
            push(px[up2], py[up2], m_span.zHigh, 0, 0, 1);
            push(px[0], py[0], m_span.zLow, 0, 0, -1);
            push(px[up2], py[up2], m_span.zLow, 0, 0, -1);
            push(px[up1], py[up1], m_span.zLow, 0, 0, -1);
        }
    }

    // The level curve's piece from `a` to `b` swept over the span, facing (dx, dy): from the
    // corners over towards those not.
    void wall(Crossing a, Crossing b, double dx, double dy) {
        double fx = b.y - a.y, fy = -(b.x - a.x);
        if (fx * dx + fy * dy < 0) {
            std::swap(a, b);
            fx = -fx;
            fy = -fy;
        }
        const double len = std::hypot(fx, fy);
        if (!(len > 0))
            return;
        for (Crossing* c : {&a, &b})
            if (!c->normal) {
                c->nx = fx / len;
                c->ny = fy / len;
            }
        const double lo = m_span.zLow, hi = m_span.zHigh;
        push(a.x, a.y, lo, a.nx, a.ny, 0);
        push(b.x, b.y, lo, b.nx, b.ny, 0);
        push(b.x, b.y, hi, b.nx, b.ny, 0);
        push(a.x, a.y, lo, a.nx, a.ny, 0);
        push(b.x, b.y, hi, b.nx, b.ny, 0);
        push(a.x, a.y, hi, a.nx, a.ny, 0);
    }
};

} // namespace

Isosurface extractBodyBoundary(const GridSpec& g, std::span<const double> average, double level,
                               const BodySpan& span) {
    Isosurface s;
    if (g.nx < 2 || g.ny < 2 || average.size() != std::size_t(g.nx) * std::size_t(g.ny) ||
        !(span.zHigh > span.zLow))
        return s;
    BodyExtractor(g, average, level, span, s).run();
    return s;
}
