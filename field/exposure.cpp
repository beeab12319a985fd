/*
 * Turns a standard, a group of people and a frequency into reference levels, and field magnitudes
 * into quotients of those levels. tableOf picks a table and levelsIn finds the row and fills in
 * what it leaves out. An ExposureRule holds sets with their levels; its quotientAt feeds both
 * valueAt, the percentage of a point, and planeExposure, which folds a plane through
 * PlaneExposure::take. A column average, once set, replaces the sum of the terms on both paths.
 * The error functions call the same parser and lookup as the assessment, so check and result
 * agree.
 */
#include "exposure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// a × f^p, or no value.
struct Term {
    // False marks a level the row does not give, which levelsIn then derives from S or reports as
    // NaN.
    bool given = false;
    double a = 0, p = 0;
    double at(double f) const { return a * std::pow(f, p); }
};
constexpr Term none() {
    return {};
}
constexpr Term c(double a) {
    return {true, a, 0};
}
constexpr Term pw(double a, double p) {
    return {true, a, p};
}

// Rows must ascend and adjoin, as levelsIn takes the last row that starts below the frequency and
// reads `high` from the final row alone. A row without e or h must give s, from which they are
// derived.
struct Row {
    double low, high; // MHz, closed at the top
    Term e, h, s;
};

// The published tables (see the guide for their sources).
constexpr Row kIcnirp2020Occ[] = {
    {0.1, 30, pw(660, -0.7), pw(4.9, -1), none()},
    {30, 400, c(61), c(0.16), c(10)},
    {400, 2000, pw(3, 0.5), pw(0.008, 0.5), pw(1.0 / 40, 1)},
    {2000, 300000, none(), none(), c(50)},
};
constexpr Row kIcnirp2020Pub[] = {
    {0.1, 30, pw(300, -0.7), pw(2.2, -1), none()},
    {30, 400, c(27.7), c(0.073), c(2)},
    {400, 2000, pw(1.375, 0.5), pw(0.0037, 0.5), pw(1.0 / 200, 1)},
    {2000, 300000, none(), none(), c(10)},
};
constexpr Row kIcnirp1998Occ[] = {
    {0.1, 1, c(610), pw(1.6, -1), none()},
    {1, 10, pw(610, -1), pw(1.6, -1), none()},
    {10, 400, c(61), c(0.16), c(10)},
    {400, 2000, pw(3, 0.5), pw(0.008, 0.5), pw(1.0 / 40, 1)},
    {2000, 300000, c(137), c(0.36), c(50)},
};
constexpr Row kIcnirp1998Pub[] = {
    {0.1, 0.15, c(87), c(5), none()},
    {0.15, 1, c(87), pw(0.73, -1), none()},
    {1, 10, pw(87, -0.5), pw(0.73, -1), none()},
    {10, 400, c(28), c(0.073), c(2)},
    {400, 2000, pw(1.375, 0.5), pw(0.0037, 0.5), pw(1.0 / 200, 1)},
    {2000, 300000, c(61), c(0.16), c(10)},
};
// Table 7: above 6 GHz the guidelines write f in GHz; 275 / f_G^0.177 = 275 × 1000^0.177 / f^0.177
// with f in MHz.
const double kPerGHz = std::pow(1000.0, 0.177);
// std::pow runs at start-up, so kPerGHz must stay defined above the two tables that use it. At
// 6000 MHz the last row gives 275 / 6^0.177, about 200, which meets the row before it.
const Row kIcnirp2020LocalOcc[] = {
    {0.1, 30, pw(1504, -0.7), pw(10.8, -1), none()},
    {30, 400, c(139), c(0.36), c(50)},
    {400, 2000, pw(10.58, 0.43), pw(0.0274, 0.43), pw(0.29, 0.86)},
    {2000, 6000, none(), none(), c(200)},
    {6000, 300000, none(), none(), pw(275 * kPerGHz, -0.177)},
};
const Row kIcnirp2020LocalPub[] = {
    {0.1, 30, pw(671, -0.7), pw(4.9, -1), none()},
    {30, 400, c(62), c(0.163), c(10)},
    {400, 2000, pw(4.72, 0.43), pw(0.0123, 0.43), pw(0.058, 0.86)},
    {2000, 6000, none(), none(), c(40)},
    {6000, 300000, none(), none(), pw(55 * kPerGHz, -0.177)},
};

constexpr Row kFccOcc[] = {
    {0.3, 3, c(614), c(1.63), c(1000)},    {3, 30, pw(1842, -1), pw(4.89, -1), pw(9000, -2)},
    {30, 300, c(61.4), c(0.163), c(10)},   {300, 1500, none(), none(), pw(1.0 / 30, 1)},
    {1500, 100000, none(), none(), c(50)},
};
constexpr Row kFccPub[] = {
    {0.3, 1.34, c(614), c(1.63), c(1000)}, {1.34, 30, pw(824, -1), pw(2.19, -1), pw(1800, -2)},
    {30, 300, c(27.5), c(0.073), c(2)},    {300, 1500, none(), none(), pw(1.0 / 150, 1)},
    {1500, 100000, none(), none(), c(10)},
};

std::span<const Row> tableOf(ExposureStandard s, ExposurePeople p) {
    const bool occ = p == ExposurePeople::Occupational;
    switch (s) {
    case ExposureStandard::Icnirp2020:
        return occ ? std::span<const Row>(kIcnirp2020Occ) : std::span<const Row>(kIcnirp2020Pub);
    case ExposureStandard::Icnirp1998:
        return occ ? std::span<const Row>(kIcnirp1998Occ) : std::span<const Row>(kIcnirp1998Pub);
    case ExposureStandard::Fcc:
        break;
    }
    // FCC and any value outside the enum end here, so the span is not empty and callers may use
    // front() and back().
    return occ ? std::span<const Row>(kFccOcc) : std::span<const Row>(kFccPub);
}

struct Name {
    const char* text;
    int value;
};
// In these three tables both the number and the position of an entry must equal the enum's value:
// the parsers cast the number, the name functions index by position.
constexpr Name kStandards[] = {{"icnirp2020", 0}, {"icnirp1998", 1}, {"fcc", 2}};
constexpr Name kPeople[] = {{"public", 0}, {"occupational", 1}};
constexpr Name kFields[] = {{"e", 0}, {"h", 1}, {"eh", 2}};

template <std::size_t N> bool lookUp(const Name (&names)[N], std::string_view text, int& out) {
    for (const Name& n : names)
        if (text == n.text) {
            out = n.value;
            return true;
        }
    return false;
}

// As many digits as read back as the number (300000.0000001 is not 300000), 10 at least.
std::string numberText(double v) {
    // %g drops trailing zeros, so 0.1 stays "0.1" at 10 digits, while 300000.0000001 needs 13.
    // Seventeen digits are enough for any finite double, so the loop ends with an exact text.
    char buf[64];
    for (int digits = 10; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    return buf;
}

} // namespace

// As in the two parsers below, the match is exact, case included, and `out` keeps its value when
// the name is unknown.
bool parseExposureStandard(std::string_view name, ExposureStandard& out) {
    int v = 0;
    if (!lookUp(kStandards, name, v))
        return false;
    out = ExposureStandard(v);
    return true;
}

bool parseExposurePeople(std::string_view name, ExposurePeople& out) {
    int v = 0;
    if (!lookUp(kPeople, name, v))
        return false;
    out = ExposurePeople(v);
    return true;
}

bool parseExposureFields(std::string_view name, ExposureFields& out) {
    int v = 0;
    if (!lookUp(kFields, name, v))
        return false;
    out = ExposureFields(v);
    return true;
}

// The clamp keeps a value outside the enum from indexing past the table; its upper bound must grow
// with the table.
const char* exposureStandardName(ExposureStandard s) {
    return kStandards[std::clamp(int(s), 0, 2)].text;
}
const char* exposurePeopleName(ExposurePeople p) {
    return kPeople[std::clamp(int(p), 0, 1)].text;
}
const char* exposureFieldsName(ExposureFields f) {
    return kFields[std::clamp(int(f), 0, 2)].text;
}
const char* exposureStandardTitle(ExposureStandard s) {
    switch (s) {
    case ExposureStandard::Icnirp2020:
        return "ICNIRP 2020";
    case ExposureStandard::Icnirp1998:
        return "ICNIRP 1998";
    case ExposureStandard::Fcc:
        break;
    }
    return "FCC 47 CFR 1.1310";
}

FrequencyRange standardRange(ExposureStandard standard, ExposurePeople people) {
    const std::span<const Row> t = tableOf(standard, people);
    return {t.front().low, t.back().high};
}

namespace {

std::optional<ReferenceLevels> levelsIn(std::span<const Row> t, double mhz) {
    // Written as a negation so that NaN is refused too.
    if (!(mhz > 0) || !std::isfinite(mhz))
        return std::nullopt;
    if (mhz < t.front().low || mhz > t.back().high)
        return std::nullopt;
    // Starting at the first row covers a frequency equal to the table's lowest, which lies above
    // no row's `low`.
    const Row* row = &t.front();
    // No early exit: the last match wins. For the ICNIRP 2020 public table, 400 MHz exceeds 30 but
    // not 400, so it gets the constant 27.7 V/m and not 1.375 × √400 = 27.5.
    for (const Row& r : t)
        if (mhz > r.low) // closed at the top: a boundary belongs to the lower row
            row = &r;
    ReferenceLevels L;
    L.s = row->s.given ? row->s.at(mhz) : std::numeric_limits<double>::quiet_NaN();
    // Plane wave: S = E² / Z = H² × Z. With S = 10 W/m² alone, E = √(10 × 376.73) ≈ 61.4 V/m and H
    // = √(10 / 376.73) ≈ 0.163 A/m. A NaN S does not get here, as rows without S give both fields.
    L.e = row->e.given ? row->e.at(mhz) : std::sqrt(L.s * kFreeSpaceImpedance);
    L.h = row->h.given ? row->h.at(mhz) : std::sqrt(L.s / kFreeSpaceImpedance);
    return L;
}

} // namespace

std::optional<ReferenceLevels> referenceLevels(ExposureStandard standard, ExposurePeople people,
                                               double mhz) {
    return levelsIn(tableOf(standard, people), mhz);
}

std::optional<ReferenceLevels> localReferenceLevels(ExposurePeople people, double mhz) {
    return levelsIn(people == ExposurePeople::Occupational
                        ? std::span<const Row>(kIcnirp2020LocalOcc)
                        : std::span<const Row>(kIcnirp2020LocalPub),
                    mhz);
}

// localReferenceLevels takes no standard and answers from the ICNIRP 2020 tables, so callers ask
// here first whether it applies.
bool hasLocalLevels(ExposureStandard standard) {
    return standard == ExposureStandard::Icnirp2020;
}

double exposureQuotient(double magnitude, double level) {
    // The negated tests also turn a NaN magnitude or level into 0, which keeps NaN out of the sums
    // and maxima built on this.
    if (!(magnitude > 0) || !(level > 0))
        return 0;
    // Squared because power density goes with the square of the field: half the level gives 0.25,
    // not 0.5.
    const double r = magnitude / level;
    return r * r;
}

std::optional<double> parsePlainNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    // from_chars ignores the locale and accepts neither leading blanks nor "+", hence the
    // stripping above.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end pointer must reach the end of the text, which refuses "900 MHz"; from_chars also
    // reads "inf" and "nan", which isfinite refuses.
    if (text.empty() || r.ec != std::errc{} || r.ptr != text.data() + text.size() ||
        !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> parseFrequencyMHz(std::string_view text) {
    const std::optional<double> v = parsePlainNumber(text);
    if (!v || !(*v > 0))
        return std::nullopt;
    return v;
}

std::string exposureFrequencyError(std::string_view text) {
    if (parseFrequencyMHz(text))
        return {};
    return "the frequency \"" + std::string(text) + "\" is not a positive number of MHz";
}

// Asks referenceLevels itself instead of comparing with the range, so an empty answer means that
// levels exist. The range serves the message only.
std::string exposureRangeError(ExposureStandard standard, ExposurePeople people, double mhz) {
    if (referenceLevels(standard, people, mhz))
        return {};
    const FrequencyRange r = standardRange(standard, people);
    return std::string(exposureStandardTitle(standard)) + " gives no reference level for " +
           (people == ExposurePeople::Public ? "the general public" : "occupational exposure") +
           " at " + numberText(mhz) + " MHz (its table covers " + numberText(r.low) + " to " +
           numberText(r.high) + " MHz)";
}

// --- the rule ---

ExposureRule::ExposureRule(std::vector<ExposureTerm> terms) : m_terms(std::move(terms)) {}

ExposureRule::ExposureRule(std::span<const FieldPoint> e, std::span<const FieldPoint> h,
                           double eLevel, double hLevel, bool assessE, bool assessH)
    : m_terms{ExposureTerm{e, h, eLevel, hLevel, 1, 1, assessE, assessH}} {}

// The longer of the first source's two sets; further sources do not extend it.
std::size_t ExposureRule::size() const {
    return m_terms.empty() ? 0 : std::max(m_terms[0].e.size(), m_terms[0].h.size());
}

// `term` must be below the number of terms, while an index past the end of a set just gives that
// set 0. Magnitudes are scaled before the comparison: 61 V/m at scale 0.5 against a level of 61
// gives 0.25. On a tie `fromH` is false.
double ExposureRule::termQuotientAt(std::size_t term, std::size_t index, bool* fromH) const {
    const ExposureTerm& t = m_terms[term];
    const double qe = t.assessE && index < t.e.size()
                          ? exposureQuotient(t.e[index].magnitude * t.eScale, t.eLevel)
                          : 0;
    const double qh = t.assessH && index < t.h.size()
                          ? exposureQuotient(t.h[index].magnitude * t.hScale, t.hLevel)
                          : 0;
    if (fromH)
        *fromH = qh > qe;
    return std::max(qe, qh);
}

void ExposureRule::showColumnAverage(std::vector<double> q, std::size_t plane) {
    // Refusing these keeps quotientAt's modulo away from zero and its index inside the vector; the
    // rule then stays as it was.
    if (plane == 0 || q.size() != plane)
        return;
    m_average = std::move(q);
    m_averagePlane = plane;
}

double ExposureRule::quotientAt(std::size_t index, bool* fromH) const {
    if (!m_average.empty()) {
        // Called for `fromH` alone: the average does not record which field prevailed, so the
        // first source's own quotients at this point decide.
        if (fromH && !m_terms.empty())
            termQuotientAt(0, index, fromH);
        // Records run plane after plane, so the remainder is the place within a plane: with 6
        // points a plane, record 14 reads average 2.
        return index < size() ? m_average[index % m_averagePlane] : 0;
    }
    // Starting below 0 lets the first source set `fromH` even when its quotient is 0. Sources of
    // 0.5 from E and 0.7 from H give 1.2 with `fromH` true: over the limit together, though
    // neither is alone.
    double sum = 0, largest = -1;
    for (std::size_t i = 0; i < m_terms.size(); ++i) {
        bool h = false;
        const double q = termQuotientAt(i, index, &h);
        sum += q;
        if (q > largest) {
            largest = q;
            if (fromH)
                *fromH = h;
        }
    }
    return sum;
}

namespace {

// Index of `p` in `set`, or none when it is not one of its records.
std::optional<std::size_t> indexIn(std::span<const FieldPoint> set, const FieldPoint& p) {
    if (set.empty())
        return std::nullopt;
    const FieldPoint* first = set.data();
    // Compared as addresses: the point may belong to another array.
    const auto a = reinterpret_cast<std::uintptr_t>(&p);
    const auto b = reinterpret_cast<std::uintptr_t>(first);
    // The upper bound is one past the last record, so it is excluded.
    if (a < b || a >= b + set.size() * sizeof(FieldPoint))
        return std::nullopt;
    return (a - b) / sizeof(FieldPoint);
}

} // namespace

double ExposureRule::valueAt(const FieldPoint& p) const {
    if (m_terms.empty())
        return 0;
    // `p` must be the stored record itself, since it is found by address: a copy with equal values
    // gives 0. The index found in either set then serves all sets of all terms.
    std::optional<std::size_t> i = indexIn(m_terms[0].e, p);
    if (!i)
        i = indexIn(m_terms[0].h, p);
    if (!i)
        return 0; // not a point of the assessed sets
    return 100.0 * quotientAt(*i);
}

void PlaneExposure::take(std::size_t k, double q, bool fromH, const FieldPoint& p, double u,
                         double v) {
    // `taken` lets the first point in even at quotient 0, so the maximum's position is that of a
    // real point; the strict comparison then keeps the earliest of equals.
    if (!taken || q > maxQ) {
        taken = true;
        maxQ = q;
        maxIndex = k;
        maxFromH = fromH;
        maxX = p.x;
        maxY = p.y;
        maxZ = p.z;
    }
    if (q > 1) {
        // The first point over the limit sets the box outright; merging it with the initial zeros
        // would stretch the box to the origin. A quotient of exactly 1 is not over.
        if (over == 0) {
            xMin = xMax = u;
            yMin = yMax = v;
        } else {
            xMin = std::min(xMin, u);
            xMax = std::max(xMax, u);
            yMin = std::min(yMin, v);
            yMax = std::max(yMax, v);
        }
        ++over;
    }
}

PlaneExposure planeExposure(const ExposureRule& rule, std::span<const FieldPoint> grid,
                            std::size_t first, int32_t nx, int32_t ny) {
    PlaneExposure out;
    // Must come before the casts, where a negative count would become a huge one.
    if (nx <= 0 || ny <= 0)
        return out;
    const std::size_t n = std::size_t(nx) * std::size_t(ny);
    // Stops early when the rule or `grid` runs out of records; with none at all, `taken` stays
    // false. `grid` supplies the positions and must be ordered as the rule's sets are.
    for (std::size_t k = 0; k < n && first + k < rule.size() && first + k < grid.size(); ++k) {
        bool fromH = false;
        const double q = rule.quotientAt(first + k, &fromH);
        const FieldPoint& p = grid[first + k];
        out.take(k, q, fromH, p, p.x, p.y);
    }
    return out;
}

// Reports the first fault found. The range check needs the parsed frequency, so the text is
// checked before it.
std::string exposureChoiceError(ExposureStandard standard, ExposurePeople people,
                                std::string_view frequencyText, ExposureFields fields, bool eLoaded,
                                bool hLoaded, bool sameGrid, std::string_view gridDifference) {
    const std::optional<double> mhz = parseFrequencyMHz(frequencyText);
    if (!mhz)
        return exposureFrequencyError(frequencyText);
    std::string range = exposureRangeError(standard, people, *mhz);
    if (!range.empty())
        return range;
    if (fields != ExposureFields::H && !eLoaded)
        return "no E field is loaded";
    if (fields != ExposureFields::E && !hLoaded)
        return "no H field is loaded";
    // Matters only when both fields are assessed, because ExposureRule pairs E and H records by
    // index.
    if (fields == ExposureFields::EH && !sameGrid)
        return "the E and H fields lie on different grids" +
               (gridDifference.empty() ? std::string() : " (" + std::string(gridDifference) + ")");
    return {};
}
