/*
 * Builds the readout's texts for one point: the name of the shown value, that value with its unit
 * and level, and the make-up of the field. shownComponentText() begins with componentName(), so
 * the readout and other users of the name agree, while polarisationText() stands alone. Nothing is
 * kept between calls.
 */
#include "componentreadout.h"

#include "numfmt.h"

#include <cmath>

std::string componentName(FieldComponent c, bool isH, double phaseDeg) {
    const std::string f = isH ? "H" : "E";
    switch (c) {
    case FieldComponent::X:
        return "|" + f + "x|";
    case FieldComponent::Y:
        return "|" + f + "y|";
    case FieldComponent::Z:
        return "|" + f + "z|";
    case FieldComponent::Instantaneous:
        return f + formatC("(%g\u00b0)", phaseDeg);
    case FieldComponent::Magnitude:
        break;
    }
    return "|" + f + "|";
}

std::string shownComponentText(FieldComponent c, bool isH, double phaseDeg, double value,
                               double dataMax) {
    std::string s =
        componentName(c, isH, phaseDeg) + formatC(" = %.4g", value) + (isH ? " A/m" : " V/m");
    // The logarithm needs a positive, finite ratio, so a zero value shows without dB. A value of
    // 0.5 with a maximum of 1 gives 20 log10(0.5), printed as "-6.0 dB".
    if (dataMax > 0 && value > 0 && std::isfinite(dataMax) && std::isfinite(value))
        s += formatC(" = %.1f dB", 20.0 * std::log10(value / dataMax));
    return s;
}

std::string polarisationText(const FieldPoint& p, bool isH) {
    const char f = isH ? 'H' : 'E';
    const double amp[3] = {p.ampX, p.ampY, p.ampZ};
    const double phase[3] = {p.phaseX, p.phaseY, p.phaseZ};
    std::string s;
    for (int k = 0; k < 3; ++k)
        s += formatC("%c%c %.4g \u2220%.1f\u00b0  ", f, "xyz"[k], amp[k], phase[k]);
    const PolarisationEllipse e = polarisationEllipse(p);
    s += "axial ratio " + (e.axialRatio ? formatC("%.3g", *e.axialRatio) : std::string("-"));
    return s;
}
