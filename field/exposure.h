#pragma once
// Exposure assessment: the reference levels of the RF exposure standards (ICNIRP 2020 whole
// body, ICNIRP 1998, FCC 47 CFR 1.1310) for a group of people and a frequency, the exposure
// quotient of a point and the statistics of a plane. No toolkit here.

#include "pointvalue.h"
#include "records.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ExposureStandard { Icnirp2020 = 0, Icnirp1998 = 1, Fcc = 2 };
enum class ExposurePeople { Public = 0, Occupational = 1 };
// Which loaded sets are assessed.
enum class ExposureFields { E = 0, H = 1, EH = 2 };

// The impedance of free space the tables turn a power density into field levels with, ohm.
constexpr double kFreeSpaceImpedance = 376.73;

// Command-line names ("icnirp2020", "public", "eh") and back; false for any other name.
bool parseExposureStandard(std::string_view name, ExposureStandard& out);
bool parseExposurePeople(std::string_view name, ExposurePeople& out);
bool parseExposureFields(std::string_view name, ExposureFields& out);
const char* exposureStandardName(ExposureStandard s);
const char* exposurePeopleName(ExposurePeople p);
const char* exposureFieldsName(ExposureFields f);
// For people: "ICNIRP 2020", "general public".
const char* exposureStandardTitle(ExposureStandard s);

// The reference levels of one row of a standard's table: rms field strengths (V/m, A/m) and the
// plane-wave-equivalent power density (W/m², NaN where the row gives none). Where the row gives
// only S, e and h are its field equivalents.
struct ReferenceLevels {
    double e = 0, h = 0, s = 0;
};

// The levels at `mhz`, or none when the standard gives no level there (below its lowest or
// above its highest row, or not a positive finite frequency). A frequency on a boundary
// belongs to the lower row.
std::optional<ReferenceLevels> referenceLevels(ExposureStandard standard, ExposurePeople people,
                                               double mhz);

// ICNIRP 2020's local exposure levels (Table 7, peak spatial values over 6 minutes) at `mhz`:
// none outside 0.1 MHz .. 300 GHz. The other standards have no such table.
std::optional<ReferenceLevels> localReferenceLevels(ExposurePeople people, double mhz);
bool hasLocalLevels(ExposureStandard standard);

// The frequency range the standard's table covers, MHz.
struct FrequencyRange {
    double low = 0, high = 0;
};
FrequencyRange standardRange(ExposureStandard standard, ExposurePeople people);

// (magnitude / level)²: the power-density ratio of one field; 0 for a magnitude of 0.
double exposureQuotient(double magnitude, double level);

// A finite number as a user types it: blanks around it and a leading "+" allowed, nothing else.
std::optional<double> parsePlainNumber(std::string_view text);
// A frequency as the user types it: a positive finite number of MHz. The value, or none.
std::optional<double> parseFrequencyMHz(std::string_view text);

// One source of an assessment: its sets on the assessment's grid (either may be empty), the
// levels at its frequency, and the factors that turn its stored magnitudes into rms field
// strengths at its time-averaged power (exposureScaleOf, exposuresetup.h).
struct ExposureTerm {
    std::span<const FieldPoint> e, h;
    double eLevel = 0, hLevel = 0;
    double eScale = 1, hScale = 1;
    bool assessE = true, assessH = true;
};

// What a point of the assessed sets shows: 100 × Q in percent of the reference level. A
// source's quotient is max(Q_E, Q_H) of its sets assessed; several sources add up (the
// summation rule of the standards; adding the larger of each source's two can only overstate
// the sum of either). The first source's sets place the points: a point of either finds its
// partners at the same index. A set given but not assessed still places its points (the view
// may show it); its own quotient is left out.
class ExposureRule : public PointValueRule {
public:
    explicit ExposureRule(std::vector<ExposureTerm> terms);
    // One source whose magnitudes are already rms values at the assessed power.
    ExposureRule(std::span<const FieldPoint> e, std::span<const FieldPoint> h, double eLevel,
                 double hLevel, bool assessE = true, bool assessH = true);
    double valueAt(const FieldPoint& p) const override;
    // The total quotient at record `index` and whether H gave the largest share (Q_H > Q_E of
    // that source).
    double quotientAt(std::size_t index, bool* fromH = nullptr) const;
    // One source's quotient at record `index`.
    double termQuotientAt(std::size_t term, std::size_t index, bool* fromH = nullptr) const;
    std::size_t size() const;
    const std::vector<ExposureTerm>& terms() const { return m_terms; }

    // From now on every point of a column (the same x, y) gives the column's averaged quotient
    // `q` (nx × ny values, X fastest: a body average, exposuresetup.h), whatever its height.
    // The terms' own quotients stay point by point.
    void showColumnAverage(std::vector<double> q, std::size_t plane);
    bool showsColumnAverage() const { return !m_average.empty(); }

private:
    std::vector<ExposureTerm> m_terms;
    std::vector<double> m_average;
    std::size_t m_averagePlane = 0;
};

// The exposure of one Z plane of nx × ny points: the largest Q and where it lies (the first
// in grid order of equal largest), how many points are over 100 % (Q > 1) and the box around
// them.
struct PlaneExposure {
    double maxQ = 0;
    std::size_t maxIndex = 0; // within the plane
    bool maxFromH = false;
    double maxX = 0, maxY = 0, maxZ = 0;
    int64_t over = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0; // valid when over > 0

    // Counts point `k` of the plane, of quotient `q`, at plane coordinates (u, v); a plane is
    // walked in its own order, so the first of equal largest quotients is kept.
    void take(std::size_t k, double q, bool fromH, const FieldPoint& p, double u, double v);
    bool taken = false; // a point has been counted
};
// `first` is the first record of the plane in the rule's sets.
PlaneExposure planeExposure(const ExposureRule& rule, std::span<const FieldPoint> grid,
                            std::size_t first, int32_t nx, int32_t ny);

// The checks of the dialog and the command line: a message naming the bad value, or empty.
std::string exposureFrequencyError(std::string_view text);
// The frequency lies in the standard's table.
std::string exposureRangeError(ExposureStandard standard, ExposurePeople people, double mhz);

// The whole choice of the dialog: a message naming what is wrong, or empty. `eLoaded`,
// `hLoaded`: the sets there are; `sameGrid`: both lie on one grid, else `gridDifference` says
// how their grids differ.
std::string exposureChoiceError(ExposureStandard standard, ExposurePeople people,
                                std::string_view frequencyText, ExposureFields fields, bool eLoaded,
                                bool hLoaded, bool sameGrid, std::string_view gridDifference = {});
