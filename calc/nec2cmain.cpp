// vireo-nec2c DECK RESULT: the solver for NEC-2 decks. Reads the request "temp.vrdt" beside
// DECK, computes the near field on its grid with nec2c and writes RESULT (.vrd).
#include "necsolve.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vireo-nec2c DECK RESULT\n");
        return 2;
    }
    std::string error;
    if (!solveNecDeck(argv[1], argv[2], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
