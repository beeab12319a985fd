// Percentages as the exposure readout and the profile show them: three significant digits in
// plain notation.
#include "numfmt.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PercentFormat, ThreeDigitsPlainAndGrouped) {
    const struct {
        double p;
        const char* text;
    } cases[] = {
        {246512.7, "247 000"},  {2.4649e5, "246 000"}, {12345, "12 300"}, {9876, "9880"},
        {100, "100"},           {99.96, "100"},        {98.76, "98.8"},   {5, "5"},
        {0.012345, "0.0123"},   {0.5, "0.5"},          {0, "0"},          {-1234567, "-1 230 000"},
        {1e9, "1 000 000 000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatPercent(c.p), c.text) << c.p;
    EXPECT_EQ(formatPercent(INFINITY), formatGeneral(INFINITY));
}
