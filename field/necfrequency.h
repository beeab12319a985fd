#pragma once
// The frequency a NEC-2 report was computed at: its "FREQUENCY : 1.4500E+02 MHz" line (nec2c)
// or "FREQUENCY=  1.4500E+02 MHZ" (the classic solver).

#include <optional>
#include <string_view>

// The first frequency line's value in MHz, or none when the report has no such line or its
// value is not a positive finite number.
std::optional<double> necReportFrequencyMHz(std::string_view text);
