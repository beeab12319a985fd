#pragma once
// NEC-2 input decks: what the viewer needs to know of one (its ground, a frequency sweep) and
// the copy that asks nec2c for the near field of a request's grid.

#include "decksweep.h"
#include "records.h"

#include <string>
#include <string_view>
#include <vector>

// A NEC-2 input deck by its name: the extension ".nec" in any letter case.
bool isNecDeck(const std::string& path);

// Reads the deck at `path` for the viewer: false with a message when it cannot be read or its
// FR cards are malformed or ask for a frequency at or below 0.
struct NecDeckInfo;
// At most `limit` frequencies are listed.
bool readNecDeckInfo(const std::string& path, NecDeckInfo& info, std::string& error,
                     int limit = kMaxSweepShown);

struct NecDeckInfo {
    bool ground = false; // the last GN card sets a ground (GN -1 removes it)
    DeckSweep sweep;     // its FR cards' frequencies
};

// The deck's ground and, when its FR cards read, its frequencies.
NecDeckInfo necDeckInfo(std::string_view deck);

// The lines of a deck text without their line ends (LF or CR LF).
std::vector<std::string_view> deckLines(std::string_view text);
// A card's two-letter name in capitals (after leading blanks); "" for a shorter line.
std::string deckCardName(std::string_view line);
// The fields after a card's name, split at blanks and commas.
std::vector<std::string_view> deckCardFields(std::string_view line);

// Reads a deck file; false with a message naming the file and the reason.
bool readNecDeck(const std::string& path, std::string& text, std::string& error);

// The deck at its first frequency (deckAtFrequency) with its NE, NH, RP and XQ cards removed
// and NE and/or NH cards for the request's grid (kind 0 E, 1 H, 2 both) before EN.
std::string necDeckForRequest(std::string_view deck, const GridSpec& request);

// A box of near-field points as an NE or NH card asks for it: counts, first point and steps.
struct NecNearBox {
    int nx = 1, ny = 1, nz = 1;
    double x0 = 0, y0 = 0, z0 = 0;
    double dx = 0, dy = 0, dz = 0;
};
// The request's whole grid as a box.
NecNearBox necNearBox(const GridSpec& request);
// necDeckForRequest with the cards for `box` in place of the whole grid.
std::string necDeckForBox(std::string_view deck, int fieldKind, const NecNearBox& box);
