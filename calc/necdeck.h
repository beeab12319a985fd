#pragma once
// NEC-2 input decks: what the viewer needs to know of one (its ground, a frequency sweep) and
// the copy that asks nec2c for the near field of a request's grid.

#include "records.h"

#include <string>
#include <string_view>

// A NEC-2 input deck by its name: the extension ".nec" in any letter case.
bool isNecDeck(const std::string& path);

// Reads the deck at `path` for the viewer: false with a message when it cannot be read.
struct NecDeckInfo;
bool readNecDeckInfo(const std::string& path, NecDeckInfo& info, std::string& error);

struct NecDeckInfo {
    bool ground = false; // the last GN card sets a ground (GN -1 removes it)
    int frequencies = 1; // NFRQ of the first FR card
    double firstMHz = 0; // its FMHZ
};

NecDeckInfo necDeckInfo(std::string_view deck);

// Reads a deck file; false with a message naming the file and the reason.
bool readNecDeck(const std::string& path, std::string& text, std::string& error);

// The deck with its NE, NH, RP and XQ cards removed, its first FR card reduced to the first
// frequency, and NE and/or NH cards for the request's grid (kind 0 E, 1 H, 2 both) before EN.
std::string necDeckForRequest(std::string_view deck, const GridSpec& request);
