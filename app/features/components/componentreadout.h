#pragma once
// Texts of the readout about what a point's field is made of. Plain functions: no widgets.

#include "polarisation.h"

#include <string>

// The name of the value shown for `c`: "|E|", "|Ex|", "|Ey|", "|Ez|", or "E(35°)" for the
// instantaneous length at 35 degrees (H for the magnetic field).
std::string componentName(FieldComponent c, bool isH, double phaseDeg);

// The shown value of a component other than the magnitude, in V/m (A/m) and in dB below
// `dataMax` when that is positive: "|Ex| = 1.2 V/m = -3.1 dB".
std::string shownComponentText(FieldComponent c, bool isH, double phaseDeg, double value,
                               double dataMax);

// The component amplitudes (in the unit of the value before them) and phases and the axial
// ratio of the polarisation ellipse:
//   "Ex 1.2 ∠30°  Ey 0.5 ∠-60°  Ez 0 ∠0°  axial ratio 0.41"
// The ratio is "-" at a point without field.
std::string polarisationText(const FieldPoint& p, bool isH);
