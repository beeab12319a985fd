#pragma once
// The frequency a NEC-2 report was computed at: its "FREQUENCY : 1.4500E+02 MHz" line (nec2c)
// or "FREQUENCY=  1.4500E+02 MHZ" (the classic solver).

#include <optional>
#include <string_view>

// Only a frequency line under the run's own FREQUENCY heading counts: nec2c echoes the deck's
// comment cards, and a comment "FREQUENCY = 10 MHz" above a 145 MHz run must not be read.
class NecFrequencyScan {
public:
    // The next line of the report.
    void feed(std::string_view line);
    // The frequency of the last FREQUENCY section so far, or none.
    std::optional<double> value() const { return m_value; }

private:
    int m_after = 0; // lines since a FREQUENCY heading, while its value may still follow
    std::optional<double> m_value;
};

// The frequency of the report's first FREQUENCY section in MHz, or none when the report has no
// such section or its value is not a positive finite number.
std::optional<double> necReportFrequencyMHz(std::string_view text);
