#pragma once
// The solver for NEC-2 decks: the request's grid as NE/NH cards, nec2c, the report import and a
// .vrd result. Toolkit-free; vireo-nec2c is its command line.

#include <string>

struct NecSolveTimes {
    double totalSeconds = 0;
    double nec2cSeconds = 0; // spent in the nec2c process
};

// `nec2c`: the program to run ("nec2c" from the PATH). Reads the request "temp.vrdt" beside
// `deck`, writes `result`. False with a message: nec2c's own error text for a deck it refuses,
// the package to install when nec2c is missing.
bool solveNecDeck(const std::string& deck, const std::string& result, std::string& error,
                  NecSolveTimes* times = nullptr, const std::string& nec2c = "nec2c");
