#pragma once
// The frequencies of a NEC-2 deck's first FR card, and the deck reduced to one of them.

#include <string>
#include <string_view>
#include <vector>

// The frequencies in MHz the first FR card asks for: NFRQ of them from FMHZ, stepped by DELFRQ
// (added for IFRQ 0, multiplied for IFRQ 1). Empty when the deck has no FR card before EN or it
// gives no positive frequency. At most kMaxSweepShown are listed.
inline constexpr int kMaxSweepShown = 1000;
std::vector<double> deckFrequencies(std::string_view deck);

// The deck with its first FR card replaced by one for `mhz` alone.
std::string deckAtFrequency(std::string_view deck, double mhz);
