#include "coverage.h"

#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct WinPoint {
    double x = 0, y = 0;
    bool ok = false; // in front of the eye, finite
};

WinPoint project(const float* v, const SampleView& s) {
    const double* m = s.toClip.data();
    const double x = v[0], y = v[1], z = v[2];
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    WinPoint p;
    if (!(cw > 1e-12))
        return p;
    p.x = double(s.x) + (cx / cw + 1) * 0.5 * double(s.width);
    p.y = double(s.y) + (cy / cw + 1) * 0.5 * double(s.height);
    p.ok = std::isfinite(p.x) && std::isfinite(p.y);
    return p;
}

double cross(const WinPoint& o, const WinPoint& a, double px, double py) {
    return (a.x - o.x) * (py - o.y) - (a.y - o.y) * (px - o.x);
}

// Whether (px, py) lies within `m` of segment a-b.
bool nearSegment(const WinPoint& a, const WinPoint& b, double px, double py, double m) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return ex * ex + ey * ey <= m * m;
}

// Whether (px, py) lies in triangle a b c or within `m` of it: wherever the renderer's rounding
// may move the corners, the triangle it draws stays in that region.
bool nearTriangle(const WinPoint& a, const WinPoint& b, const WinPoint& c, double px, double py,
                  double m) {
    const double d0 = cross(a, b, px, py), d1 = cross(b, c, px, py), d2 = cross(c, a, px, py);
    if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0))
        return true;
    return nearSegment(a, b, px, py, m) || nearSegment(b, c, px, py, m) ||
           nearSegment(c, a, px, py, m);
}

// Whether (px, py) lies in the convex polygon of `n` corners `c` (turning the way `turn` gives)
// or within `m` of every edge's line: for each edge, a point inside or off by at most m.
bool nearConvex(const WinPoint* const* c, const double* len2, int n, double turn, double px,
                double py, double m) {
    for (int i = 0; i < n; ++i) {
        const WinPoint& a = *c[i];
        const WinPoint& b = *c[(i + 1) % n];
        const double d = turn * cross(a, b, px, py);
        if (d < 0 && d * d > m * m * len2[i])
            return false;
    }
    return true;
}

// The sample points that may lie in a polygon of `n` corners, grown by m: none when it is off the
// viewport, all when it is big (not worth the test), else those of the pixels it touches.
enum class Extent { Off, Big, Small };
struct Box {
    double left = 0, right = 0, bottom = 0, top = 0;
};

Extent extentOf(const WinPoint* const* c, int n, const SampleView& s, double m, Box& b) {
    double minX = c[0]->x, maxX = c[0]->x, minY = c[0]->y, maxY = c[0]->y;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, c[i]->x);
        maxX = std::max(maxX, c[i]->x);
        minY = std::min(minY, c[i]->y);
        maxY = std::max(maxY, c[i]->y);
    }
    b.left = std::max(minX - m, double(s.x));
    b.right = std::min(maxX + m, double(s.x + s.width));
    b.bottom = std::max(minY - m, double(s.y));
    b.top = std::min(maxY + m, double(s.y + s.height));
    if (b.left > b.right || b.bottom > b.top)
        return Extent::Off;
    return b.right - b.left > 2 || b.top - b.bottom > 2 ? Extent::Big : Extent::Small;
}

// Whether `holds` is true of a sample point in box `b`.
template <class Holds> bool anySample(const Box& b, const SampleView& s, Holds holds) {
    const int32_t ix0 = int32_t(std::floor(b.left)), ix1 = int32_t(std::floor(b.right));
    const int32_t iy0 = int32_t(std::floor(b.bottom)), iy1 = int32_t(std::floor(b.top));
    for (int32_t iy = iy0; iy <= iy1; ++iy)
        for (int32_t ix = ix0; ix <= ix1; ++ix)
            for (const std::array<double, 2>& o : s.samples) {
                const double px = ix + o[0], py = iy + o[1];
                if (px >= b.left && px <= b.right && py >= b.bottom && py <= b.top && holds(px, py))
                    return true;
            }
    return false;
}

// Quadrilateral with corners v0 = (r, c), v1 = (r + 1, c), v2 = (r, c + 1), v3 = (r + 1, c + 1):
// whether it may cover a sample point, whichever diagonal the renderer splits it along.
bool mayCover(const WinPoint& v0, const WinPoint& v1, const WinPoint& v2, const WinPoint& v3,
              const SampleView& s, double m) {
    if (!v0.ok || !v1.ok || !v2.ok || !v3.ok)
        return true; // behind the eye: the renderer clips it, keep it
    // The outline v0 v1 v3 v2; when it is convex, both ways of splitting it cover just it.
    const WinPoint* ring[4] = {&v0, &v1, &v3, &v2};
    Box box;
    const Extent e = extentOf(ring, 4, s, m, box);
    if (e != Extent::Small)
        return e == Extent::Big;
    double len2[4], turns[4];
    for (int i = 0; i < 4; ++i) {
        const WinPoint& a = *ring[i];
        const WinPoint& b = *ring[(i + 1) % 4];
        const WinPoint& c = *ring[(i + 2) % 4];
        len2[i] = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        turns[i] = cross(a, b, c.x, c.y);
    }
    const bool convex = (turns[0] > 0 && turns[1] > 0 && turns[2] > 0 && turns[3] > 0) ||
                        (turns[0] < 0 && turns[1] < 0 && turns[2] < 0 && turns[3] < 0);
    const double turn = turns[0] > 0 ? 1.0 : -1.0;
    return anySample(box, s, [&](double px, double py) {
        return convex
                   ? nearConvex(ring, len2, 4, turn, px, py, m)
                   : nearTriangle(v0, v1, v3, px, py, m) || nearTriangle(v0, v3, v2, px, py, m) ||
                         nearTriangle(v0, v1, v2, px, py, m) || nearTriangle(v1, v3, v2, px, py, m);
    });
}

// Whether triangle a b c may cover a sample point.
bool mayCoverTriangle(const WinPoint& a, const WinPoint& b, const WinPoint& c, const SampleView& s,
                      double m) {
    if (!a.ok || !b.ok || !c.ok)
        return true;
    const WinPoint* corners[3] = {&a, &b, &c};
    Box box;
    const Extent e = extentOf(corners, 3, s, m, box);
    if (e != Extent::Small)
        return e == Extent::Big;
    return anySample(box, s,
                     [&](double px, double py) { return nearTriangle(a, b, c, px, py, m); });
}

// Calls visit(r, upper, lower) for strips r of [r0, r1), with the window points of rows r and
// r + 1.
template <class Visit>
void forStrips(const Primitive& p, const SampleView& s, std::size_t r0, std::size_t r1,
               Visit visit) {
    const std::size_t n = std::size_t(p.rowLength);
    std::vector<WinPoint> upper(n), lower(n);
    for (std::size_t c = 0; c < n; ++c)
        upper[c] = project(p.xyz.data() + 3 * (r0 * n + c), s);
    for (std::size_t r = r0; r < r1; ++r) {
        for (std::size_t c = 0; c < n; ++c)
            lower[c] = project(p.xyz.data() + 3 * ((r + 1) * n + c), s);
        visit(r, upper, lower);
        upper.swap(lower);
    }
}

// The runs of strips [r0, r1).
CoveringRuns runsOfStrips(const Primitive& p, const SampleView& s, std::size_t r0, std::size_t r1) {
    CoveringRuns out;
    const std::size_t n = std::size_t(p.rowLength);
    std::vector<char> keep(n);
    forStrips(
        p, s, r0, r1,
        [&](std::size_t r, const std::vector<WinPoint>& upper, const std::vector<WinPoint>& lower) {
            for (std::size_t c = 0; c + 1 < n; ++c)
                keep[c] = mayCover(upper[c], lower[c], upper[c + 1], lower[c + 1], s, s.margin);
            std::size_t c = 0;
            while (c + 1 < n) {
                if (!keep[c]) {
                    ++c;
                    continue;
                }
                std::size_t last = c; // the run's quads are c .. last
                while (last + 2 < n && keep[last + 1])
                    ++last;
                out.first.push_back(uint32_t(out.indices.size()));
                out.count.push_back(int32_t(2 * (last - c + 2)));
                for (std::size_t k = c; k <= last + 1; ++k) {
                    out.indices.push_back(uint32_t(r * n + k));
                    out.indices.push_back(uint32_t((r + 1) * n + k));
                }
                out.quads += last - c + 1;
                c = last + 2;
            }
        });
    return out;
}

// The covering triangles of strips [r0, r1).
CoveringTriangles trianglesOfStrips(const Primitive& p, const SampleView& s, std::size_t r0,
                                    std::size_t r1) {
    CoveringTriangles out;
    const std::size_t n = std::size_t(p.rowLength);
    auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        out.indices.insert(out.indices.end(), {a, b, c});
        ++out.triangles;
    };
    forStrips(
        p, s, r0, r1,
        [&](std::size_t r, const std::vector<WinPoint>& upper, const std::vector<WinPoint>& lower) {
            for (std::size_t c = 0; c + 1 < n; ++c) {
                const uint32_t i0 = uint32_t(r * n + c), i1 = uint32_t((r + 1) * n + c);
                const WinPoint &v0 = upper[c], &v1 = lower[c], &v2 = upper[c + 1],
                               &v3 = lower[c + 1];
                if (mayCoverTriangle(v0, v1, v3, s, s.margin))
                    add(i0, i1, i1 + 1);
                if (mayCoverTriangle(v2, v0, v3, s, s.margin))
                    add(i0 + 1, i0, i1 + 1);
            }
        });
    return out;
}

// The parts of strips, kStripsPerJob each, found by find(first, end) on up to 16 threads and
// handed in order to `use` on the calling thread.
template <class Part, class Find, class Use>
void forEachPart(std::size_t strips, Find find, Use use) {
    constexpr std::size_t kStripsPerJob = 32;
    const std::size_t jobs = (strips + kStripsPerJob - 1) / kStripsPerJob;
    auto findJob = [&](std::size_t j) {
        return find(j * kStripsPerJob, std::min(strips, (j + 1) * kStripsPerJob));
    };
    std::vector<Part> parts(jobs);
    std::vector<char> ready(jobs, 0);
    std::mutex m;
    std::condition_variable found;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t j = next++; j < jobs; j = next++) {
            Part part = findJob(j);
            {
                const std::lock_guard<std::mutex> lock(m);
                parts[j] = std::move(part);
                ready[j] = 1;
            }
            found.notify_all();
        }
    };
    // The caller hands each part to the renderer while the helpers find the next ones; the
    // renderer's threads wait meanwhile, so every CPU may help.
    const std::size_t helperCount = std::min<std::size_t>({jobs, usableCpus(), 16});
    std::vector<std::thread> helpers;
    helpers.reserve(helperCount);
    if (usableCpus() > 1)
        for (std::size_t t = 0; t < helperCount; ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
    for (std::size_t j = 0; j < jobs; ++j) {
        if (helpers.empty()) {
            use(findJob(j));
            continue;
        }
        std::unique_lock<std::mutex> lock(m);
        found.wait(lock, [&] { return ready[j] != 0; });
        Part part = std::move(parts[j]);
        lock.unlock();
        use(part);
    }
    for (std::thread& t : helpers)
        t.join();
}

} // namespace

void forEachCoveringPart(const Primitive& p, const SampleView& view,
                         const std::function<void(const CoveringRuns&)>& use) {
    if (p.stripCount() == 0 || p.rowLength < 2)
        return;
    forEachPart<CoveringRuns>(
        p.stripCount(),
        [&](std::size_t r0, std::size_t r1) { return runsOfStrips(p, view, r0, r1); }, use);
}

void forEachCoveringTrianglePart(const Primitive& p, const SampleView& view,
                                 const std::function<void(const CoveringTriangles&)>& use) {
    if (p.stripCount() == 0 || p.rowLength < 2)
        return;
    forEachPart<CoveringTriangles>(
        p.stripCount(),
        [&](std::size_t r0, std::size_t r1) { return trianglesOfStrips(p, view, r0, r1); }, use);
}

CoveringRuns coveringRuns(const Primitive& p, const SampleView& view) {
    CoveringRuns out;
    forEachCoveringPart(p, view, [&](const CoveringRuns& part) {
        const uint32_t base = uint32_t(out.indices.size());
        out.indices.insert(out.indices.end(), part.indices.begin(), part.indices.end());
        for (uint32_t f : part.first)
            out.first.push_back(base + f);
        out.count.insert(out.count.end(), part.count.begin(), part.count.end());
        out.quads += part.quads;
    });
    return out;
}
