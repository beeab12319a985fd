#include "polarisation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

// fmod is exact: the angle in (-360, 360) that the phase stands for.
double turn(double deg) {
    return std::fmod(deg, 360.0);
}

} // namespace

bool phaseAccepted(double deg) {
    return std::isfinite(deg) && std::fabs(deg) <= kMaxPhaseDeg;
}

std::optional<FieldComponent> componentFromName(std::string_view name) {
    std::string n(name);
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(n.begin(), n.end(), n.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (n == "mag")
        return FieldComponent::Magnitude;
    if (n == "x")
        return FieldComponent::X;
    if (n == "y")
        return FieldComponent::Y;
    if (n == "z")
        return FieldComponent::Z;
    if (n == "inst")
        return FieldComponent::Instantaneous;
    return std::nullopt;
}

double componentAmplitude(const FieldPoint& p, FieldComponent c) {
    switch (c) {
    case FieldComponent::X:
        return p.ampX;
    case FieldComponent::Y:
        return p.ampY;
    case FieldComponent::Z:
        return p.ampZ;
    case FieldComponent::Magnitude:
    case FieldComponent::Instantaneous:
        break;
    }
    return p.magnitude;
}

double instantaneousLength(const FieldPoint& p, double phaseDeg) {
    const double wt = turn(phaseDeg);
    const double x = p.ampX * std::cos((wt + turn(p.phaseX)) * kRadPerDeg);
    const double y = p.ampY * std::cos((wt + turn(p.phaseY)) * kRadPerDeg);
    const double z = p.ampZ * std::cos((wt + turn(p.phaseZ)) * kRadPerDeg);
    return std::hypot(x, y, z); // no underflow of tiny components, no overflow of huge ones
}

PolarisationEllipse polarisationEllipse(const FieldPoint& p) {
    // Re{E e^(jwt)} = P cos wt - Q sin wt with P = A cos(phi), Q = A sin(phi) per component, so
    // |v|^2 = (PP + QQ) / 2 + (PP - QQ) / 2 cos 2wt - PQ sin 2wt: a mean and a swing of
    // amplitude R about it, the squares of the two semi-axes at its ends.
    // In units of the largest amplitude: the squares neither underflow nor overflow.
    const double unit = std::max({std::fabs(p.ampX), std::fabs(p.ampY), std::fabs(p.ampZ)});
    const double scale = unit > 0 && std::isfinite(unit) ? unit : 1.0;
    const double amp[3] = {p.ampX / scale, p.ampY / scale, p.ampZ / scale};
    const double phase[3] = {turn(p.phaseX), turn(p.phaseY), turn(p.phaseZ)};
    double pp = 0, qq = 0, pq = 0;
    for (int k = 0; k < 3; ++k) {
        const double a = amp[k] * std::cos(phase[k] * kRadPerDeg);
        const double b = amp[k] * std::sin(phase[k] * kRadPerDeg);
        pp += a * a;
        qq += b * b;
        pq += a * b;
    }
    const double mean = (pp + qq) / 2, half = (pp - qq) / 2;
    const double swing = std::hypot(half, pq);
    PolarisationEllipse e;
    e.major = std::sqrt(mean + swing) * scale;
    e.minor = std::sqrt(std::max(0.0, mean - swing)) * scale;
    // The longest at 2wt = -atan2(PQ, (PP - QQ) / 2).
    double at = swing > 0 ? -std::atan2(pq, half) / 2 / kRadPerDeg : 0.0;
    at = std::fmod(at + 180.0, 180.0);
    e.majorPhaseDeg = at >= 180.0 ? 0.0 : at;
    if (e.major > 0 && std::isfinite(e.major))
        e.axialRatio = std::min(1.0, e.minor / e.major);
    return e;
}

bool hasComponents(std::span<const FieldPoint> points) {
    return std::any_of(points.begin(), points.end(), [](const FieldPoint& p) {
        return p.ampX != 0 || p.ampY != 0 || p.ampZ != 0;
    });
}

double ComponentRule::valueAt(const FieldPoint& p) const {
    if (component == FieldComponent::Instantaneous)
        return instantaneousLength(p, phaseDeg);
    return componentAmplitude(p, component);
}

double ComponentRule::extremeAt(const FieldPoint& p) const {
    if (component == FieldComponent::Instantaneous)
        return polarisationEllipse(p).major;
    return valueAt(p);
}
