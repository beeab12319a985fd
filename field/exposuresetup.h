#pragma once
// What an assessment rests on beyond the tables: the power, duty and amplitude convention of a
// source and the factors they give, the check of the records, the zone rules that say whether
// one of E and H is enough, the verdict and the whole-body average. Plain functions on plain
// structs, shared by the window, the command line and whatever else judges a field.

#include "exposure.h"
#include "fieldstore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// How one source is assessed, beyond its sets and its frequency.
struct ExposureSourceChoice {
    std::optional<double> powerW;                 // PEP at the feed; none: the field's own
    double duty = 1;                              // 0 < duty <= 1: average power = PEP × duty
    std::optional<AmplitudeConvention> amplitude; // none: each set's own
};

// The factor that takes one set's stored magnitudes to rms at the time-averaged power, and what
// it was made of.
struct ExposureScale {
    double factor = 1;
    AmplitudeConvention convention = AmplitudeConvention::NotStated; // as used
    bool conventionAssumed = false; // not stated: taken as rms (it can only overstate Q)
    double powerW = 0;              // the PEP assessed; 0: not known, magnitudes as stored
    bool powerGiven = false;        // by the choice, not by the field
};

// "" or a message: a power that is not a positive number, a duty outside (0, 1], a power given
// for a field whose magnitudes stand for no known power.
std::string exposureScaleOf(const FieldSet& set, const ExposureSourceChoice& choice,
                            ExposureScale& out);

// The power the command line and the dialog read: a positive finite number of W; a duty: a
// number with 0 < D <= 1. The value, or none.
std::optional<double> parsePowerW(std::string_view text);
std::optional<double> parseDuty(std::string_view text);
// "peak", "rms"; false for any other name.
bool parseAmplitudeConvention(std::string_view name, AmplitudeConvention& out);

// The first record of `points` whose magnitude is negative, not finite, or disagrees with the
// length of its own components beyond rounding (a record without components, all zero, is
// judged by its magnitude alone): a message naming `what`, the point and its values; else "".
std::string exposureRecordsError(std::span<const FieldPoint> points, const std::string& what);
// The same check a piece at a time: the index of the first record of `points` that cannot be
// assessed (points.size() when none), and the message for record `index` (0-based in its set).
std::size_t firstUnassessableRecord(std::span<const FieldPoint> points);
std::string exposureRecordMessage(const FieldPoint& p, std::size_t index, const std::string& what);

// Whether the sets assessed are enough by the standard's rules on the zones.
struct ExposureZone {
    bool complete = true;
    std::string rule; // the rule that applied, for the report
};
ExposureZone exposureZone(ExposureStandard standard, double mhz, bool eAssessed, bool hAssessed,
                          bool farField);

// 0 within, 2 some point over (whatever else), 3 nothing over but the assessment is incomplete.
enum class ExposureVerdict { Within = 0, Over = 2, Incomplete = 3 };
ExposureVerdict exposureVerdict(bool anyOver, bool complete);
const char* exposureVerdictName(ExposureVerdict v); // "within", "over", "incomplete"

// The whole-body average over a person standing at height z0 of the grid, `height` tall: at
// each x, y the mean of Q over the grid levels inside [z0, z0 + height] (Q is a square, so this
// is the mean of the squares). Needs at least three levels.
struct BodyAverage {
    int32_t firstLevel = 0, levels = 0;
    std::vector<double> q; // nx × ny averaged quotients, X fastest
    double maxQ = 0, maxX = 0, maxY = 0;
    int64_t over = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0; // valid when over > 0
};
// "" or a message (fewer than three levels in the span, a span that is not a positive height).
std::string bodyAverage(const ExposureRule& rule, const GridSpec& grid, double z0, double height,
                        BodyAverage& out);
// The same of quotients given a range of records at a time (`quotients(first, n, out)`, called
// from several threads at once).
std::string bodyAverage(const GridSpec& grid, double z0, double height,
                        const std::function<void(std::size_t, std::size_t, double*)>& quotients,
                        BodyAverage& out);
// "Z0,HEIGHT" in metres; false when it is not two finite numbers with a positive height.
bool parseBodySpan(std::string_view text, double& z0, double& height);
