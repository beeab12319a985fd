#pragma once
// Number text with "." as the decimal separator whatever the process locale.

#include <string>

// printf-style formatting in the C locale ("%.3f", "%.4g", "%1.1e", ...).
std::string formatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The general number format: up to 15 significant digits, no trailing zeros; fixed notation
// for 1e-5 <= |x| < 1e15, otherwise scientific ("1.5E-6", "2E20").
std::string formatGeneral(double x);

// A percentage for a reader: three significant digits in plain notation, trailing zeros after
// the point dropped, digits grouped in threes by a space from 10 000 up ("246 000", "98.8",
// "0.0123", "5"); "0" for 0, and the general format for what is not finite.
std::string formatPercent(double p);

// x rounded to `decimals` decimal places (half away from zero).
double roundTo(double x, int decimals);

// Parses a whole string, blanks around it aside, as a finite number with "." as separator;
// false when it is not one.
bool parseDouble(std::string_view text, double& out);
