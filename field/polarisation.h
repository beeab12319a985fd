#pragma once
// What a point's field is made of: the amplitude of one component, the length of the real
// field vector at a phase of the cycle, and the polarisation ellipse that vector traces.
//
// A record holds each component as an amplitude A and a phase phi in degrees; the real field at
// the phase wt of the cycle is (Ax cos(wt + phiX), Ay cos(wt + phiY), Az cos(wt + phiZ)).

#include "pointvalue.h"
#include "records.h"

#include <optional>
#include <span>
#include <string_view>

enum class FieldComponent { Magnitude, X, Y, Z, Instantaneous };

// "mag", "x", "y", "z", "inst" (any case); none for another name.
std::optional<FieldComponent> componentFromName(std::string_view name);

// The amplitude of one component; the stored magnitude for Magnitude and Instantaneous.
double componentAmplitude(const FieldPoint& p, FieldComponent c);

// The length of the real field vector at the phase `phaseDeg` (degrees) of the cycle. Every
// phase is reduced modulo 360 (exactly) before it is added: a huge phase would otherwise
// swallow the components' own phases.
double instantaneousLength(const FieldPoint& p, double phaseDeg);

// A phase given by the user (--phase): finite and within this many degrees, so that the number
// read stands for the phase typed to far better than a millionth of a degree.
inline constexpr double kMaxPhaseDeg = 1e6;
bool phaseAccepted(double deg);

// The ellipse the real field vector traces over one cycle: its semi-axes, the phase at which
// the vector is longest, and the axial ratio minor / major (1 circular, 0 linear; none for a
// point without field).
struct PolarisationEllipse {
    double major = 0, minor = 0;
    double majorPhaseDeg = 0; // in [0, 180)
    std::optional<double> axialRatio;
};
PolarisationEllipse polarisationEllipse(const FieldPoint& p);

// Whether any record of `points` has a component amplitude other than 0 (some sources give the
// magnitude alone).
bool hasComponents(std::span<const FieldPoint> points);

// The shown value of one component: the amplitude of X, Y or Z, the magnitude, or the
// instantaneous length at `phaseDeg`. The scale ends of the instantaneous length are the
// largest over the cycle (the major semi-axis), so they stay where they are while the phase
// turns.
class ComponentRule : public PointValueRule {
public:
    FieldComponent component = FieldComponent::Magnitude;
    double phaseDeg = 0;
    double valueAt(const FieldPoint& p) const override;
    double extremeAt(const FieldPoint& p) const override;
};
