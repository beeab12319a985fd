#pragma once
// Two fields on the same grid compared point by point: the difference in dB (20 log10 |A|/|B|)
// or linear (|A| - |B|), its statistics, and the rule that shows it in the views.

#include "fieldstore.h"
#include "pointvalue.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Empty when the two grids have the same counts and extents on every axis; else a message
// that says how they differ ("X: 21 points from -1 to 1 m here, 11 points from -1 to 1 m
// there", with `aName` and `bName` for "here" and "there").
std::string gridMismatch(const GridSpec& a, const GridSpec& b, std::string_view aName = "here",
                         std::string_view bName = "there");

// 20 log10(a / b); none where it is undefined (a zero on either side, or not finite).
std::optional<double> dbDifference(double a, double b);

// The dB difference over every pair of points of two equally long sets; the points where the
// difference is undefined are counted and left out of everything else.
struct CompareStats {
    std::size_t points = 0;               // pairs compared
    std::size_t undefined = 0;            // pairs with no dB difference
    std::optional<std::size_t> largestAt; // the pair of the largest |difference| (first of equals)
    double largest = 0;                   // that difference, signed, dB
    double rms = 0;                       // RMS of the differences, dB
    double within05 = 0, within1 = 0, within3 = 0; // shares of the defined pairs, 0 .. 1
};
// `factorA`, `factorB` take each side's magnitudes to rms (rmsFactor of its convention), so a
// peak field compares with an rms one on equal terms.
CompareStats compareStats(std::span<const FieldPoint> a, std::span<const FieldPoint> b,
                          double factorA = 1, double factorB = 1);

enum class CompareScale { Db, Linear };

// The view of A compared with B: for a point of A's E or H set the difference from the point
// of B's set of the same kind at the same index, both in rms values. A point of neither set shows
// 0. An undefined dB difference shows +infinity where only B is zero, -infinity where only A is,
// and 0 (no difference) where both are; the scale ends ignore such points.
class CompareRule : public PointValueRule {
public:
    CompareRule(const FieldStore& a, const FieldStore& b) : m_a(a), m_b(b) {}
    CompareScale scale = CompareScale::Db;
    double valueAt(const FieldPoint& p) const override;
    double extremeAt(const FieldPoint& p) const override; // |difference|, 0 where undefined
    // The point of B paired with `p`, or null.
    const FieldPoint* partner(const FieldPoint& p) const;

private:
    // The partner and the rms factors of the two sides.
    const FieldPoint* partnerOf(const FieldPoint& p, double* factorA, double* factorB) const;
    const FieldStore& m_a;
    const FieldStore& m_b;
};
