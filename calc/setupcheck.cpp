/*
 * Turns what is typed or clicked in the grid boxes into values, and judges whether those values
 * may be computed. The functions keep no state: each result depends on the arguments alone, so the
 * caller has to hold the current step and the last request. evaluateOk decides whether a run is
 * allowed, and okReason takes that verdict to name the box or cause to show.
 */
#include "setupcheck.h"

#include <algorithm>
#include <cmath>

char filterEditKey(std::string_view text, char key) {
    if (key == '\b')
        return key;
    // Converted before the duplicate test, so a comma typed into "1.5" is refused like a second
    // point.
    if (key == ',')
        key = '.';
    if ((key == '.' || key == '-') && text.find(key) != std::string_view::npos)
        return 0;
    if (std::string_view("1234567890.-").find(key) == std::string_view::npos)
        return 0;
    return key;
}

double stepForCaret(std::string_view text, int caret, double current) {
    if (text.empty())
        return current;
    const auto dot = text.find('.');
    const int c = caret;
    int e = 0;
    if (dot == std::string_view::npos) {
        e = int(text.size()) - c - 1;
    } else {
        // p is the caret position just after the point. In "12.34" p is 3: caret 1 gives e = 0
        // (step 1), caret 3 gives -1 (0.1), caret 4 gives -2 (0.01).
        const int p = int(dot) + 1;
        if (p == c)
            e = -1;
        else if (p < c)
            e = p - c - 1;
        else
            e = p - c - 2;
    }
    return std::clamp(std::pow(10.0, e), 0.00001, 10.0);
}

double stepValue(double v, double step, bool up) {
    return std::floor((v + (up ? step : -step)) * 10000 + 0.5) * 0.0001;
}

int stepsValue(int steps, bool up, int axis) {
    const int m = axis == 2 ? 0 : 10;
    // Both limits are even, so an even count stays even; 99 stepped up is cut to 100.
    return std::min(100, std::max(m, steps + (up ? 2 : -2)));
}

UnderGround underGround(const AxisInput& z, bool ground) {
    UnderGround u;
    u.under = ground && (z.start <= 0 || z.stop <= 0);
    u.startHint = u.under && z.start <= 0;
    u.stopHint = u.under && z.stop <= 0;
    return u;
}

bool axisWrong(const AxisInput& a, bool isZ, bool ground) {
    if (a.count != 1 && a.start == a.stop)
        return true;
    if (a.count == 1 && a.start != a.stop)
        return true;
    return isZ && underGround(a, ground).under;
}

OkDecision evaluateOk(const OkInput& in) {
    const GridSpec& r = in.request;
    const AxisInput req[3] = {
        {r.xStart, r.xStop, r.nx}, {r.yStart, r.yStop, r.ny}, {r.zStart, r.zStop, r.nz}};
    bool same = true, valid = true;
    for (int i = 0; i < 3; ++i) {
        const AxisInput& a = in.axes[std::size_t(i)];
        // Exact comparison: any changed value makes the grid a new one, and computed fields no
        // longer count.
        same = same && a.start == req[i].start && a.stop == req[i].stop && a.count == req[i].count;
        valid =
            valid && ((a.start != a.stop && a.count != 1) || (a.start == a.stop && a.count == 1));
    }
    if (in.ground)
        valid = valid && in.axes[2].start > 0 && in.axes[2].stop > 0;
    const bool eDone = in.eOnRequest && same;
    const bool hDone = in.hOnRequest && same;
    OkDecision d{false, in.field};
    switch (in.field) {
    case 0:
        d.enabled = !eDone && valid;
        break;
    case 1:
        d.enabled = !hDone && valid;
        break;
    default:
        d.enabled = !(eDone && hDone) && valid;
        // With one field already computed on this grid, E + H narrows to the missing one.
        if (hDone && !eDone)
            d.field = 0;
        else if (eDone && !hDone)
            d.field = 1;
        break;
    }
    return d;
}

OkReason okReason(const std::array<bool, 9>& read, const std::array<AxisInput, 3>& axes,
                  bool ground, bool powerOk, bool enabled) {
    for (int axis = 0; axis < 3; ++axis) {
        for (int column = 0; column < 3; ++column)
            if (!read[std::size_t(column * 3 + axis)])
                return {column == 2 ? OkBlock::StepsCount : OkBlock::Unreadable, axis, column};
        const AxisInput& a = axes[std::size_t(axis)];
        if (axis == 2 && underGround(a, ground).under)
            return {OkBlock::UnderGround, axis, a.start <= 0 ? 0 : 1};
        if (a.count != 1 && a.start == a.stop)
            return {OkBlock::SameEnds, axis, 1};
        if (a.count == 1 && a.start != a.stop)
            return {OkBlock::PlaneSpread, axis, 2};
    }
    if (!powerOk)
        return {OkBlock::Power, 0, 0};
    // Grid and power faults have returned by now, which leaves an already computed field as the
    // cause.
    if (!enabled)
        return {OkBlock::Computed, 0, 0};
    return {};
}
