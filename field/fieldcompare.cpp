/*
 * Compares two fields record by record, pairing them by index, so the result means something only
 * when gridMismatch has returned an empty text for their grids. compareStats folds all pairs into
 * summary figures, while CompareRule answers for one point at a time and finds the partner from
 * the point's address in A's store. Both use dbDifference, so they agree on which pairs have a dB
 * value.
 */
#include "fieldcompare.h"

#include "numfmt.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Every digit, where the general format's 15 would show two different ends as the same.
std::string endText(double v, bool exact) {
    if (!exact)
        return formatGeneral(v);
    char buf[32];
    // Gives the shortest text that reads back as the same double, which always fits in 32
    // characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string axisText(double start, double stop, int32_t n, bool exact) {
    return std::to_string(n) + (n == 1 ? " point" : " points") + " from " + endText(start, exact) +
           " to " + endText(stop, exact) + " m";
}

// The index of `p` in `set`, if it is one of its records.
std::optional<std::size_t> indexIn(const FieldSet& set, const FieldPoint& p) {
    if (!set.loaded || set.points.size() == 0)
        return std::nullopt;
    const FieldPoint* first = set.points.data();
    // std::less orders pointers into different arrays reliably, which the built-in < does not
    // promise; p may well belong to the other set.
    const auto at = std::less<const FieldPoint*>();
    if (at(&p, first) || !at(&p, first + set.points.size()))
        return std::nullopt;
    return std::size_t(&p - first);
}

} // namespace

std::string gridMismatch(const GridSpec& a, const GridSpec& b, std::string_view aName,
                         std::string_view bName) {
    std::string out;
    const struct {
        char name;
        double as, ae;
        int32_t an;
        double bs, be;
        int32_t bn;
    } axes[3] = {{'X', a.xStart, a.xStop, a.nx, b.xStart, b.xStop, b.nx},
                 {'Y', a.yStart, a.yStop, a.ny, b.yStart, b.yStop, b.ny},
                 {'Z', a.zStart, a.zStop, a.nz, b.zStart, b.zStop, b.nz}};
    for (const auto& x : axes) {
        // Exact comparison without a tolerance, so ends that differ only by rounding are reported
        // as a mismatch.
        if (x.an == x.bn && x.as == x.bs && x.ae == x.be)
            continue;
        if (!out.empty())
            out += "; ";
        // Full digits are used for the whole axis as soon as one differing end would print alike
        // on both sides, such as 0.3 and 0.30000000000000004.
        const bool exact = (x.as != x.bs && formatGeneral(x.as) == formatGeneral(x.bs)) ||
                           (x.ae != x.be && formatGeneral(x.ae) == formatGeneral(x.be));
        out += std::string(1, x.name) + ": " + axisText(x.as, x.ae, x.an, exact) + " " +
               std::string(aName) + ", " + axisText(x.bs, x.be, x.bn, exact) + " " +
               std::string(bName);
    }
    return out;
}

std::optional<double> dbDifference(double a, double b) {
    // The negated tests refuse NaN as well as zero and negative values.
    if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b))
        return std::nullopt;
    // The logarithms apart: a / b underflows (5e-324 / 1e308) or overflows where each side's
    // logarithm is an ordinary number.
    return 20.0 * (std::log10(a) - std::log10(b));
}

// Differences of 0.3, -2 and 4 dB give a largest of 4, an rms of 2.59, and shares of 1/3 within
// 0.5 dB, 1/3 within 1 dB and 2/3 within 3 dB.
CompareStats compareStats(std::span<const FieldPoint> a, std::span<const FieldPoint> b,
                          double factorA, double factorB) {
    CompareStats s;
    // Keeps the loop inside both spans if their lengths differ; the surplus of the longer is not
    // counted anywhere.
    s.points = std::min(a.size(), b.size());
    double sum2 = 0;
    std::size_t n05 = 0, n1 = 0, n3 = 0, defined = 0;
    for (std::size_t i = 0; i < s.points; ++i) {
        const auto d = dbDifference(a[i].magnitude * factorA, b[i].magnitude * factorB);
        if (!d) {
            ++s.undefined;
            continue;
        }
        ++defined;
        const double m = std::fabs(*d);
        sum2 += *d * *d;
        n05 += m <= 0.5;
        n1 += m <= 1.0;
        n3 += m <= 3.0;
        // The first defined pair is taken even at 0 dB, so largestAt is empty only when no pair is
        // defined. The strict comparison keeps the first of equals.
        if (!s.largestAt || m > std::fabs(s.largest)) {
            s.largestAt = i;
            s.largest = *d;
        }
    }
    // Averages and shares are over the defined pairs, not all points. With none defined they stay
    // 0 instead of dividing by zero.
    if (defined > 0) {
        const double n = double(defined);
        s.rms = std::sqrt(sum2 / n);
        s.within05 = double(n05) / n;
        s.within1 = double(n1) / n;
        s.within3 = double(n3) / n;
    }
    return s;
}

const FieldPoint* CompareRule::partner(const FieldPoint& p) const {
    return partnerOf(p, nullptr, nullptr);
}

const FieldPoint* CompareRule::partnerOf(const FieldPoint& p, double* factorA,
                                         double* factorB) const {
    // E is searched before H; a point lies in at most one of them, and that decides which of B's
    // sets is its counterpart.
    for (const bool h : {false, true}) {
        const FieldSet& mine = h ? m_a.h : m_a.e;
        const FieldSet& theirs = h ? m_b.h : m_b.e;
        if (const auto i = indexIn(mine, p)) {
            if (factorA)
                *factorA = rmsFactor(mine.meta.amplitude);
            if (factorB)
                *factorB = rmsFactor(theirs.meta.amplitude);
            // The factors are already set here even when there is no partner, because B's set is
            // not loaded or is shorter.
            return theirs.loaded && *i < theirs.points.size() ? &theirs.points[*i] : nullptr;
        }
    }
    return nullptr;
}

double CompareRule::valueAt(const FieldPoint& p) const {
    double fa = 1, fb = 1;
    const FieldPoint* q = partnerOf(p, &fa, &fb);
    if (!q)
        return 0;
    const double a = p.magnitude * fa, b = q->magnitude * fb;
    if (scale == CompareScale::Linear) {
        const double d = a - b;
        // Keeps an overflow or NaN out of the linear view by showing it as no difference.
        return std::isfinite(d) ? d : 0;
    }
    if (const auto d = dbDifference(a, b))
        return *d;
    const double inf = std::numeric_limits<double>::infinity();
    if (a > 0 && !(b > 0))
        return inf;
    if (b > 0 && !(a > 0))
        return -inf;
    // Reached when both sides are zero, and also when both are positive but one is infinite.
    return 0;
}

double CompareRule::extremeAt(const FieldPoint& p) const {
    const double v = valueAt(p);
    // Drops the sign so -6 dB counts as much as 6 dB, and keeps the infinite markers of valueAt
    // from stretching the scale.
    return std::isfinite(v) ? std::fabs(v) : 0;
}
