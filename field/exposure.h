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

// The frequency range the standard's table covers, MHz.
struct FrequencyRange {
    double low = 0, high = 0;
};
FrequencyRange standardRange(ExposureStandard standard, ExposurePeople people);

// (magnitude / level)²: the power-density ratio of one field; 0 for a magnitude of 0.
double exposureQuotient(double magnitude, double level);

// A frequency as the user types it: a positive finite number of MHz. The value, or none.
std::optional<double> parseFrequencyMHz(std::string_view text);

// What a point of the assessed sets shows: 100 × Q in percent of the reference level, where
// Q = max(Q_E, Q_H) of the sets assessed. `e` and `h` are the records of the sets (either may
// be empty; both on the same grid when both are given); a point of either set finds its
// partner in the other at the same index. `assessE`, `assessH`: a set that is given but not
// assessed still places its points (the view may show it), its own quotient is left out.
class ExposureRule : public PointValueRule {
public:
    ExposureRule(std::span<const FieldPoint> e, std::span<const FieldPoint> h, double eLevel,
                 double hLevel, bool assessE = true, bool assessH = true);
    double valueAt(const FieldPoint& p) const override;
    // The quotient at record `index` and whether H gave it (Q_H > Q_E).
    double quotientAt(std::size_t index, bool* fromH = nullptr) const;
    std::size_t size() const;

private:
    std::span<const FieldPoint> m_e, m_h;
    double m_eLevel, m_hLevel;
    bool m_assessE, m_assessH;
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
