/*
 * Turns a source's power, duty and amplitude convention into one factor for stored magnitudes,
 * finds records that cannot be assessed, picks the zone rule and verdict, and averages quotients
 * over the height of a person. The functions keep no shared state. Those that can fail with a
 * reason return an empty string on success or a message, and deliver their result through a
 * reference. The record check and the body average split their work into jobs, yet are arranged so
 * that the answer does not depend on which thread finishes first.
 */
#include "exposuresetup.h"

#include "parallel.h"

#include "grid.h"
#include "numfmt.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

namespace {

std::string g(double v) {
    return formatGeneral(v);
}

} // namespace

std::optional<double> parsePowerW(std::string_view text) {
    const std::optional<double> v = parsePlainNumber(text);
    // Written as a negated comparison so that a NaN would be refused along with zero and negative
    // values.
    if (!v || !(*v > 0))
        return std::nullopt;
    return v;
}

std::optional<double> parseDuty(std::string_view text) {
    const std::optional<double> v = parsePlainNumber(text);
    // A duty of exactly 1, continuous transmission, is accepted; 0 is not, as it would scale every
    // field to nothing.
    if (!v || !(*v > 0) || *v > 1)
        return std::nullopt;
    return v;
}

// An unknown name leaves out untouched, so the caller keeps its earlier convention.
bool parseAmplitudeConvention(std::string_view name, AmplitudeConvention& out) {
    if (name == "peak")
        out = AmplitudeConvention::Peak;
    else if (name == "rms")
        out = AmplitudeConvention::Rms;
    else
        return false;
    return true;
}

std::string exposureScaleOf(const FieldSet& set, const ExposureSourceChoice& c,
                            ExposureScale& out) {
    // Reset before any check, so a caller that gets a message finds a factor of 1 and not one left
    // from an earlier set.
    out = ExposureScale{};
    if (!(c.duty > 0) || c.duty > 1)
        return "the duty factor " + g(c.duty) + " is not a number above 0 and at most 1";
    if (c.powerW && !(*c.powerW > 0 && std::isfinite(*c.powerW)))
        return "the power " + g(*c.powerW) + " W is not a positive number";
    // A convention in the choice wins over the set's own, even when the choice itself is
    // NotStated.
    out.convention = c.amplitude ? *c.amplitude : set.meta.amplitude;
    out.conventionAssumed = out.convention == AmplitudeConvention::NotStated;
    const double values = set.meta.valuesPower;
    const bool valuesKnown = values > 0 && std::isfinite(values);
    // Only a requested power needs this reference. Without a request the magnitudes can still be
    // used as they stand, with a power ratio of 1.
    if (c.powerW && !valuesKnown)
        return "the field does not say at what power its magnitudes were computed, so they "
               "cannot be scaled to " +
               g(*c.powerW) + " W";
    // Order of precedence: the requested power, then the source's own, then the one the magnitudes
    // were computed at. Only the first counts as given.
    if (c.powerW) {
        out.powerW = *c.powerW;
        out.powerGiven = true;
    } else if (set.meta.sourcePower > 0) {
        out.powerW = set.meta.sourcePower;
    } else if (valuesKnown) {
        out.powerW = values;
    }
    // Fields scale with the square root of the power; the standards average the power over
    // their averaging time, which is the PEP × the duty factor.
    const double power = valuesKnown && out.powerW > 0 ? out.powerW / values : 1.0;
    // Power and duty go under the root, the convention stays outside. Peak values computed at 1 W,
    // assessed at 100 W with duty 0.5, give 0.7071 × sqrt(50) = 5.
    out.factor = rmsFactor(out.convention) * std::sqrt(power * c.duty);
    return {};
}

namespace {

// Whether a record can be assessed, answered quickly for the usual record: a magnitude that
// plainly agrees with the length of its components. Anything near the tolerance, or whose
// squares do not stay normal numbers, is left to recordFault's exact look.
bool plainlyAssessable(const FieldPoint& p) {
    const double m = p.magnitude;
    const double s = p.ampX * p.ampX + p.ampY * p.ampY + p.ampZ * p.ampZ;
    // A zero magnitude or all-zero components end up here too; false means undecided, not faulty.
    // Squares that underflow or overflow would make the length below meaningless.
    if (!(m > 0) || !std::isnormal(s) || !std::isfinite(m))
        return false;
    const double len = std::sqrt(s);
    // Slightly tighter than the 1e-3 of recordFault, so that rounding in this quicker length
    // cannot pass a record the exact look would refuse.
    return std::fabs(m - len) <= 0.999e-3 * std::max(m, len);
}

// Why a record cannot be assessed, or "" when it can.
std::string recordFault(const FieldPoint& p) {
    const double m = p.magnitude;
    if (!std::isfinite(m))
        return "is not a finite number";
    if (m < 0)
        return "is negative";
    // No components to compare with, so a finite magnitude of zero or more is accepted as it is.
    if (p.ampX == 0 && p.ampY == 0 && p.ampZ == 0)
        return {};
    // hypot avoids the overflow and underflow of squaring that the quick test has to give up on.
    const double len = std::hypot(p.ampX, p.ampY, p.ampZ);
    // The tolerance is relative to the larger value: for a magnitude of 10, a length of 10.005
    // passes and 10.02 does not. The negated form also makes a NaN length a fault.
    if (!(std::fabs(m - len) <= 1e-3 * std::max(m, len)))
        return "disagrees with the length " + g(len) + " of its components " + g(p.ampX) + ", " +
               g(p.ampY) + ", " + g(p.ampZ);
    return {};
}

} // namespace

// The order of the two tests matters for speed: recordFault, which may build text, runs only for
// records the quick test leaves undecided.
std::size_t firstUnassessableRecord(std::span<const FieldPoint> points) {
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!plainlyAssessable(points[i]) && !recordFault(points[i]).empty())
            return i;
    return points.size();
}

// Meant for a record already found faulty, since recordFault supplies the reason and gives an
// empty one otherwise. The 0-based index is shown counted from 1.
std::string exposureRecordMessage(const FieldPoint& p, std::size_t index, const std::string& what) {
    return what + ": point " + std::to_string(index + 1) + " at x = " + g(p.x) +
           " m, y = " + g(p.y) + " m, z = " + g(p.z) + " m: its magnitude " + g(p.magnitude) + " " +
           recordFault(p) + "; the field cannot be assessed";
}

std::string exposureRecordsError(std::span<const FieldPoint> points, const std::string& what) {
    // Every record is looked at before an assessment, so the look runs on every core; the
    // message names the first faulty record in the file's order, whichever thread finds it.
    constexpr std::size_t kChunk = std::size_t(1) << 15;
    const std::size_t n = points.size();
    // Rounded up so the last, shorter chunk gets a job: 70000 records make 3 jobs. No records make
    // none.
    const std::size_t jobs = (n + kChunk - 1) / kChunk;
    // Holds the lowest faulty index so far; n stands for none found.
    std::atomic<std::size_t> first{n};
    runJobs(jobs, threadsFor(jobs), [&](std::size_t j) {
        const std::size_t begin = j * kChunk, end = std::min(n, begin + kChunk);
        // A chunk that starts at or beyond a known fault cannot hold an earlier one. A stale value
        // here costs only a needless scan, so relaxed order is enough.
        if (begin >= first.load(std::memory_order_relaxed))
            return;
        // With no fault the search returns the chunk's length, which makes at equal to end.
        const std::size_t at = begin + firstUnassessableRecord(points.subspan(begin, end - begin));
        if (at < end) {
            std::size_t seen = first.load();
            // Lowers first but never raises it. A failed exchange reloads seen, so the loop stops
            // once another thread has stored a lower index.
            while (at < seen && !first.compare_exchange_weak(seen, at)) {
            }
        }
    });
    // The answer is final only when all jobs have ended, so this read must stay after runJobs.
    const std::size_t i = first.load();
    return i == n ? std::string() : exposureRecordMessage(points[i], i, what);
}

// Starts from complete = true, and the branches where one field suffices do not look at eAssessed
// or hAssessed. The caller must therefore have assessed at least one of them.
ExposureZone exposureZone(ExposureStandard standard, double mhz, bool eAssessed, bool hAssessed,
                          bool farField) {
    ExposureZone z;
    const bool both = eAssessed && hAssessed;
    if (standard == ExposureStandard::Fcc) {
        // 300 MHz itself falls on the side where one field suffices.
        if (mhz < 300 && !farField) {
            z.complete = both;
            z.rule = "below 300 MHz the near field needs both E and H";
        } else {
            z.rule = farField ? "in the far field one of E and H suffices"
                              : "from 300 MHz on the limits are power densities: one of E and "
                                "H suffices";
        }
        return z;
    }
    // Tested before farField, because up to and including 30 MHz the far field brings no relief.
    if (mhz <= 30) {
        z.complete = both;
        z.rule = "from 0.1 to 30 MHz neither E nor H may exceed its level, in every zone: both "
                 "are needed";
    } else if (farField) {
        z.rule = "above 30 MHz in the far field one of E and H suffices";
    } else {
        z.complete = both;
        z.rule = "above 30 MHz in the near field both E and H are needed (S would need both)";
    }
    // Adds a caution to the text only; complete keeps the value decided above.
    if (mhz > 2000 && !farField)
        z.rule += "; above 2 GHz the reference levels do not hold in the reactive near field";
    return z;
}

ExposureVerdict exposureVerdict(bool anyOver, bool complete) {
    // One point over settles the matter whatever is still unassessed, so this comes before the
    // completeness test.
    if (anyOver)
        return ExposureVerdict::Over;
    return complete ? ExposureVerdict::Within : ExposureVerdict::Incomplete;
}

const char* exposureVerdictName(ExposureVerdict v) {
    switch (v) {
    case ExposureVerdict::Over:
        return "over";
    case ExposureVerdict::Incomplete:
        return "incomplete";
    case ExposureVerdict::Within:
        break;
    }
    return "within";
}

bool parseBodySpan(std::string_view text, double& z0, double& height) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return false;
    const std::optional<double> a = parsePlainNumber(text.substr(0, comma));
    const std::optional<double> b = parsePlainNumber(text.substr(comma + 1));
    if (!a || !b || !(*b > 0))
        return false;
    // Written only after both numbers have passed, so a refused text leaves the caller's values
    // alone.
    z0 = *a;
    height = *b;
    return true;
}

std::string bodyAverage(const ExposureRule& rule, const GridSpec& grid, double z0, double height,
                        BodyAverage& out) {
    // Adapts the rule to the range form below. The lambda runs in several jobs at once, so
    // quotientAt must tolerate concurrent calls.
    return bodyAverage(
        grid, z0, height,
        [&rule](std::size_t first, std::size_t n, double* q) {
            for (std::size_t i = 0; i < n; ++i)
                q[i] = rule.quotientAt(first + i);
        },
        out);
}

// Finds the run of Z levels inside the span, fetches their quotients in parallel, and reduces them
// to one mean per x, y column with its maximum and the extent of the columns over 1.
std::string bodyAverage(const GridSpec& grid, double z0, double height,
                        const std::function<void(std::size_t, std::size_t, double*)>& quotients,
                        BodyAverage& out) {
    out = BodyAverage{};
    if (!(height > 0) || !std::isfinite(z0) || !std::isfinite(height))
        return "the height of a person must be a positive number of metres";
    // A level on the edge of the span belongs to it, up to the rounding of the grid's steps.
    const double top = z0 + height;
    // Relative for large coordinates, with a floor of 1e-9 m near zero. Without it, a top of 0.1 +
    // 0.2 m could miss or catch a level at 0.3 m by rounding alone.
    const double slack = 1e-9 * std::max({1.0, std::fabs(z0), std::fabs(top)});
    int32_t first = -1, count = 0;
    for (int32_t iz = 0; iz < grid.nz; ++iz) {
        const double z = axisCoord(grid.zStart, grid.zStop, grid.nz, iz);
        if (z >= z0 - slack && z <= top + slack) {
            if (first < 0)
                first = iz;
            ++count;
        }
    }
    // At 0.5 m steps from z = 0, a height of 1.8 m takes in 0, 0.5, 1 and 1.5 m, which is enough;
    // a height of 0.9 m takes in two and is refused.
    if (count < 3)
        return "a person from z = " + g(z0) + " m to " + g(top) + " m spans " +
               std::to_string(count) + " level" + (count == 1 ? "" : "s") +
               " of the grid; the body average needs at least three (the grid's Z runs from " +
               g(grid.zStart) + " to " + g(grid.zStop) + " m in " + std::to_string(grid.nz) +
               " levels)";
    out.firstLevel = first;
    out.levels = count;
    const std::size_t plane = std::size_t(grid.nx) * std::size_t(grid.ny);
    // The levels' quotients on every core, then added up level by level in the grid's order.
    std::vector<double> levels(plane * std::size_t(count));
    // Each job fills its own stretch of levels, so no locking is needed.
    runJobs(std::size_t(count), threadsFor(std::size_t(count)), [&](std::size_t k) {
        quotients(plane * (std::size_t(first) + k), plane, levels.data() + plane * k);
    });
    out.q.assign(plane, 0.0);
    // Summed on one thread in a fixed order, because floating-point sums depend on order and the
    // result should not vary with the number of threads.
    for (std::size_t k = 0; k < std::size_t(count); ++k)
        for (std::size_t i = 0; i < plane; ++i)
            out.q[i] += levels[plane * k + i];
    bool any = false;
    for (std::size_t i = 0; i < plane; ++i) {
        const double q = out.q[i] /= count;
        // X runs fastest: with nx = 10, column 23 is x index 3 and y index 2.
        const double x = axisCoord(grid.xStart, grid.xStop, grid.nx, int32_t(i % grid.nx));
        const double y = axisCoord(grid.yStart, grid.yStop, grid.ny, int32_t(i / grid.nx));
        // The first column is taken unconditionally, so maxX and maxY name a real column even when
        // all means are 0. Among equals the first stays.
        if (!any || q > out.maxQ) {
            any = true;
            out.maxQ = q;
            out.maxX = x;
            out.maxY = y;
        }
        // A mean of exactly 1 still meets the limit.
        if (q > 1) {
            // The box starts at the first column over; starting from the zeros in out would
            // stretch it to the origin.
            if (out.over == 0) {
                out.xMin = out.xMax = x;
                out.yMin = out.yMax = y;
            }
            out.xMin = std::min(out.xMin, x);
            out.xMax = std::max(out.xMax, x);
            out.yMin = std::min(out.yMin, y);
            out.yMax = std::max(out.yMax, y);
            ++out.over;
        }
    }
    return {};
}
