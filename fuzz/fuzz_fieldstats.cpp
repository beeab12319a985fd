// The statistics a verdict or a comparison rests on, and the polarisation formulas, against
// brute force: the instantaneous field never outgrows the ellipse's major semi-axis and reaches
// it at the major axis's phase; Q is over 1 exactly where a field is over its level, and the
// plane's count, maximum and box are those of a count point by point; the comparison's shares
// lie in [0, 1] in order, and a pair is undefined exactly where a side is zero or not finite.
#include "exposure.h"
#include "fieldcompare.h"
#include "fuzzcheck.h"
#include "polarisation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Bytes {
    const uint8_t* p;
    std::size_t n;
    double real() {
        double v = 0;
        if (n >= 8) {
            std::memcpy(&v, p, 8);
            p += 8;
            n -= 8;
        } else {
            n = 0;
        }
        return v;
    }
    uint8_t byte() {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
};

// A number of the input kept to what the formulas are for: finite, amplitudes not negative
// and not so large that their squares overflow.
double amplitude(double v) {
    return std::isfinite(v) ? std::min(std::fabs(v), 1e150) : 0.0;
}
double phase(double v) {
    return std::isfinite(v) ? v : 0.0;
}

void checkPolarisation(const FieldPoint& p, double wt) {
    const PolarisationEllipse e = polarisationEllipse(p);
    const std::string what = "ellipse of (" + std::to_string(p.ampX) + ", " +
                             std::to_string(p.phaseX) + ", " + std::to_string(p.ampY) + ", " +
                             std::to_string(p.phaseY) + ", " + std::to_string(p.ampZ) + ", " +
                             std::to_string(p.phaseZ) + ")";
    FUZZ_CHECK(std::isfinite(e.major) && e.minor >= 0 && e.minor <= e.major, what);
    FUZZ_CHECK(e.majorPhaseDeg >= 0 && e.majorPhaseDeg < 180, what);
    if (e.axialRatio)
        FUZZ_CHECK(*e.axialRatio >= 0 && *e.axialRatio <= 1, what);
    const double slack = 1e-9 * e.major + 1e-300;
    for (double at : {wt, 0.0, 45.0, 90.0, 137.0, 180.0, 271.0, e.majorPhaseDeg + 90})
        FUZZ_CHECK(instantaneousLength(p, at) <= e.major + slack,
                   what + " at " + std::to_string(at));
    const double peak = instantaneousLength(p, e.majorPhaseDeg);
    FUZZ_CHECK(std::fabs(peak - e.major) <= 1e-6 * e.major + 1e-300,
               what + ": the vector at the major axis's phase");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    const int nx = 1 + in.byte() % 8, ny = 1 + in.byte() % 8;
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    const double eLevel = amplitude(in.real()), hLevel = amplitude(in.real());
    const double wt = phase(in.real());
    std::vector<FieldPoint> e(n), h(n), b(n);
    for (std::size_t k = 0; k < n; ++k) {
        FieldPoint& p = e[k];
        p.x = double(k % std::size_t(nx));
        p.y = double(k / std::size_t(nx));
        p.ampX = amplitude(in.real());
        p.phaseX = phase(in.real());
        p.ampY = amplitude(in.real());
        p.phaseY = phase(in.real());
        p.ampZ = amplitude(in.real());
        p.phaseZ = phase(in.real());
        p.magnitude = amplitude(in.real());
        h[k] = p;
        h[k].magnitude = amplitude(in.real());
        b[k] = p;
        b[k].magnitude = in.real(); // anything: zero, negative, NaN, infinite
        checkPolarisation(p, wt);
    }

    // Exposure: Q over 1 exactly where a field is over its level; the plane by brute force.
    if (eLevel > 0 && hLevel > 0) {
        const ExposureRule rule(e, h, eLevel, hLevel);
        double maxQ = 0;
        std::size_t maxAt = 0;
        int64_t over = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double q = rule.quotientAt(k);
            const bool above = e[k].magnitude > eLevel || h[k].magnitude > hLevel;
            FUZZ_CHECK((q > 1) == above, "Q over 1 exactly where a field is over its level (E " +
                                             std::to_string(e[k].magnitude) + " of " +
                                             std::to_string(eLevel) + ", H " +
                                             std::to_string(h[k].magnitude) + " of " +
                                             std::to_string(hLevel) + ")");
            FUZZ_CHECK(q >= 0 && !std::isnan(q), "a quotient");
            if (k == 0 || q > maxQ) {
                maxQ = q;
                maxAt = k;
            }
            over += q > 1;
        }
        const PlaneExposure pe = planeExposure(rule, e, 0, nx, ny);
        FUZZ_CHECK(pe.over == over, "the count over 100 %");
        FUZZ_CHECK(pe.maxQ == maxQ && pe.maxIndex == maxAt, "the largest Q and where it lies");
        if (over > 0) {
            double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
            for (std::size_t k = 0; k < n; ++k)
                if (rule.quotientAt(k) > 1) {
                    x0 = std::min(x0, e[k].x), x1 = std::max(x1, e[k].x);
                    y0 = std::min(y0, e[k].y), y1 = std::max(y1, e[k].y);
                }
            FUZZ_CHECK(pe.xMin == x0 && pe.xMax == x1 && pe.yMin == y0 && pe.yMax == y1,
                       "the box around the points over 100 %");
        }
    }

    // Comparison: undefined exactly where a side is zero (or less) or not finite.
    const CompareStats s = compareStats(e, b);
    std::size_t undefined = 0;
    double largest = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double x = e[k].magnitude, y = b[k].magnitude;
        const bool defined = x > 0 && y > 0 && std::isfinite(x) && std::isfinite(y);
        const auto d = dbDifference(x, y);
        FUZZ_CHECK(d.has_value() == defined,
                   "undefined exactly where a side is zero or not finite (" + std::to_string(x) +
                       ", " + std::to_string(y) + ")");
        if (d) {
            FUZZ_CHECK(std::isfinite(*d), "a finite dB difference");
            largest = std::max(largest, std::fabs(*d));
        }
        undefined += !defined;
    }
    FUZZ_CHECK(s.points == n && s.undefined == undefined, "the undefined pairs counted");
    FUZZ_CHECK(0 <= s.within05 && s.within05 <= s.within1 && s.within1 <= s.within3 &&
                   s.within3 <= 1,
               "shares in [0, 1] and in order");
    FUZZ_CHECK(s.rms >= 0 && std::isfinite(s.rms) && s.rms <= largest * (1 + 1e-12),
               "the RMS lies within the largest difference");
    FUZZ_CHECK(std::fabs(s.largest) == largest, "the largest difference");
    FUZZ_CHECK(s.largestAt.has_value() == (undefined < n), "where the largest lies");
    return 0;
}
