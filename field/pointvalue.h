#pragma once
// The value the views show at a point. By default it is the stored magnitude. A view that shows
// another quantity derived from the records (one component, the field at a phase of the cycle,
// a quotient of a reference level, the difference from a second field on the same grid)
// installs a rule; the surfaces, slice lines, the 2D profile and the scale extremes ask it for
// every point, so no second copy of the points is made.

#include "records.h"

class PointValueRule {
public:
    virtual ~PointValueRule() = default;
    // The value shown for `p`, a point of the set the rule was made for: a rule that reads a
    // second set finds the same index from the address of `p`.
    virtual double valueAt(const FieldPoint& p) const = 0;
    // The value the scale ends are taken from; the shown value unless the rule keeps the scale
    // steady over something that changes (the phase of the cycle).
    virtual double extremeAt(const FieldPoint& p) const { return valueAt(p); }
};

// The value of `p` under `rule`; the magnitude without one.
inline double shownValue(const PointValueRule* rule, const FieldPoint& p) {
    return rule ? rule->valueAt(p) : p.magnitude;
}
inline double extremeValue(const PointValueRule* rule, const FieldPoint& p) {
    return rule ? rule->extremeAt(p) : p.magnitude;
}
