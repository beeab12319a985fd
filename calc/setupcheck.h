#pragma once
// The decisions of the calculation setup dialog as plain functions: the key filter of the start
// and stop boxes, the step chosen by the caret, the up-down arithmetic, the axis check and the
// rule that enables OK.

#include "records.h"

#include <array>
#include <string_view>

// The character to insert for a typed `key` in a box holding `text`, or 0 when it is refused.
// Backspace ('\b') passes; "," becomes "."; a second "." or "-" is refused; so is anything
// outside "1234567890.-".
char filterEditKey(std::string_view text, char key);

// The up-down step of a box after a click that put the caret at `caret` (0 = before the first
// character): the place value of the digit after the caret, within 0.00001 .. 10. Returns
// `current` for an empty box.
double stepForCaret(std::string_view text, int caret, double current);

// One up-down press on a start or stop value: v +/- step, rounded to 4 decimals.
double stepValue(double v, double step, bool up);

// One up-down press on a step count: +/- 2 within m .. 100, m = 10 for X and Y, 0 for Z.
int stepsValue(int steps, bool up, int axis);

struct AxisInput {
    double start = 0, stop = 0;
    int count = 0; // steps + 1
};

// Over ground, a Z value at or below 0 lies under ground.
struct UnderGround {
    bool under = false; // the axis is wrong because of the ground
    bool startHint = false, stopHint = false;
};
UnderGround underGround(const AxisInput& z, bool ground);

// A wrong axis: several points on one position, one point spread over a range, or (Z) under
// ground.
bool axisWrong(const AxisInput& a, bool isZ, bool ground);

struct OkInput {
    std::array<AxisInput, 3> axes;
    GridSpec request; // the grid last sent to the solver (or the grid when shown)
    bool eOnRequest = false, hOnRequest = false; // the sets are loaded on the request's grid
    bool ground = false;
    int field = 0; // 0 E, 1 H, 2 E + H
};
struct OkDecision {
    bool enabled = false;
    int field = 0; // the choice after the rule (E + H may switch to E or H)
};
OkDecision evaluateOk(const OkInput& in);

// Why OK is off, for the line under the boxes: the first box (in reading order, axis by axis)
// that does not read or whose axis is wrong (under ground first), then the power, then a field
// already computed.
enum class OkBlock {
    None,
    Unreadable,
    StepsCount,
    SameEnds,
    PlaneSpread,
    UnderGround,
    Power,
    Computed
};
struct OkReason {
    OkBlock why = OkBlock::None;
    int axis = 0;   // 0 X, 1 Y, 2 Z
    int column = 0; // 0 start, 1 stop, 2 steps
};
// `read`: whether each box reads, in the order start X, Y, Z, stop X, Y, Z, steps X, Y, Z;
// `axes`: the values of the boxes that read; `enabled`: OK as evaluateOk decided.
OkReason okReason(const std::array<bool, 9>& read, const std::array<AxisInput, 3>& axes,
                  bool ground, bool powerOk, bool enabled);
