#pragma once
// The frequencies of a NEC-2 deck, read from its FR cards, and the copy of the deck for one of
// them. The one reader of FR cards: the setup, --calculate and vireo-nec2c all go through it.

#include <string>
#include <string_view>
#include <vector>

// Each FR card before EN is a run of the deck: NFRQ frequencies from FMHZ, DELFRQ added (IFRQ 0)
// or multiplied (IFRQ 1) for each next one, as nec2c steps them. The cards that follow a card up
// to the next FR card belong to its run (NEC-2 keeps what earlier cards set).
struct DeckSweep {
    bool hasFr = false;
    std::vector<double> mhz; // the frequencies in deck order, at most the limit asked for
    std::vector<int> cardOf; // the FR card (0 for the first) each frequency comes from
    long long total = 0;     // every frequency of every card, listed or not
    int cards = 0;           // the FR cards before EN
};

inline constexpr int kMaxSweepShown = 1000;

// False with "line N: ..." for an FR card whose fields are not numbers, whose count is negative,
// or that asks for a frequency at or below 0 or beyond a double (nec2c would never end on those).
bool readDeckSweep(std::string_view deck, DeckSweep& out, std::string& error,
                   int limit = kMaxSweepShown);

// The FR card a frequency of the sweep belongs to: the card with a listed frequency within
// 0.5 kHz of `mhz`, else the first (any frequency can be computed with the first card's run).
int deckCardFor(const DeckSweep& sweep, double mhz);

// The deck for one run: the cards before EN up to the FR card after `card`, that card alone as
// "FR 0 1 0 0 MHZ 0" with `mhz` written exactly, the other FR cards left out, then EN. A deck
// without an FR card gets one after its GE card (nec2c's default would be 299.8 MHz). Lines end
// in LF.
std::string deckAtFrequency(std::string_view deck, int card, double mhz);

// The shortest text that reads back as exactly `v`.
std::string exactDeckNumber(double v);
