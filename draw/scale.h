#pragma once
// Scale ends, the colour ramp and the mapping of a magnitude to a colour index and a height.
// Plain functions: no GL, no widgets.

#include "pointvalue.h"

#include <array>
#include <cstdint>
#include <vector>

// 0x00BBGGRR
using ColorValue = uint32_t;
using ColorRamp = std::array<ColorValue, 11>;

constexpr uint8_t redOf(ColorValue c) {
    return uint8_t(c & 0xFF);
}
constexpr uint8_t greenOf(ColorValue c) {
    return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t blueOf(ColorValue c) {
    return uint8_t((c >> 16) & 0xFF);
}
constexpr ColorValue makeColor(uint32_t r, uint32_t g, uint32_t b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// The built-in ramp, bottom (0) to top (10).
ColorRamp builtinScaleColors();

// The program-wide ramp.
extern ColorRamp ScaleColors;

// 100 entries: 10 segments of 10 steps, each channel c_j + trunc(k * (c_j+1 - c_j) / 10.0).
std::vector<ColorValue> makeColorTable(const ColorRamp& ramp);

// Exposure: percent of a reference level (the rule's value, 100 × Q) on the dB scale of the
// quotient, 10 lg Q; 0 dB is 100 %. Its ends are dbTop and dbBottom in that scale.
enum class ScaleKind : int32_t { Linear = 0, Db = 1, DbuvE = 2, DbuvH = 3, Exposure = 4 };

// dB of the quotient for a value in percent of the reference level (-inf for 0 and below).
double exposureDb(double percent);
// The ends of the exposure scale for the largest value `maxPercent`: the top the next whole
// 10 dB at or above it and never below 0 dB (so that 100 % is on the scale), the bottom
// `range` dB below (40 when `range` is not positive), and at least 10 dB below 100 %.
void exposureScaleEnds(double maxPercent, double range, double& top, double& bottom);
// The exposure scale's own colours, with a hard break at 100 % (0 dB) so that the verdict is
// read from the colour: within (at or below 0 dB) dark green through green to yellow from
// `bottom` up to 100 %, over it orange through red to magenta up to `top`. `db` is clamped to
// the scale; below the bottom (or no value) is the bottom's colour.
ColorValue exposureColor(double db, double bottom, double top);

struct ScaleEnds {
    double dataMin = 0, dataMax = 1.0;
    double dbBottom = -40.0, dbTop = 0;
    double dbuvBottom = 0, dbuvTop = 0, dbuvFrac = 0;
};

// The ends of the dB and dBuV scales for data extremes min <= max. A `fixedDbRange` > 0 puts
// the bottom that many dB below max, as if the data reached down there (the user's choice in
// place of the data's own minimum); dataMin stays min.
ScaleEnds computeScaleEnds(double min, double max, double fixedDbRange = 0);

// The fixed dB range a floor `floor` dB below the maximum gives data from min to max: the floor
// when the data reach further down (a zero, or more than `floor` dB below max), else 0 (the
// data's own bottom). 0 for no floor (`floor` not positive).
double dbFloorRange(double min, double max, double floor);

// Rounded top of the linear scale; 0 (or a non-positive max) is returned as it is.
double NiceTop(double max);

// Everything the mapping of one magnitude reads.
struct ScaleState {
    int32_t mode = 0; // ScaleKind
    int32_t colorCount = 100;
    double linTop = 1.0;
    ScaleEnds ends;
    bool clipBelow = false; // logarithmic values below the bottom sit at the bottom
    const PointValueRule* valueRule = nullptr; // what a point shows; none: its magnitude
    // The linear scale runs from -linTop (bottom) through 0 (middle) to +linTop (top): a signed
    // value such as a difference.
    bool centered = false;
};

struct ScalePlace {
    int32_t colorIndex; // before GetColor's clamp to 1 .. colorCount - 1
    double height;      // -0.5 at the bottom of the scale, +0.5 at its top
    double position;    // 0 at the bottom, 1 at the top
};

// Place of magnitude v on the scale. Always finite: a magnitude of 0 (or below) on a
// logarithmic scale sits at the bottom; on a scale of width 0 a value at the maximum sits at
// the top and anything below it at the bottom.
ScalePlace placeMagnitude(const ScaleState& s, double v);

// Colour index of v in the flat surface kind: linear rule in mode 0, the dB rule otherwise.
int32_t flatColorIndex(const ScaleState& s, double v);

// Clamps to 1 .. count - 1 (entry 0 is never drawn).
int32_t clampColorIndex(int32_t index, int32_t count);
