// vireo-nec2c DECK RESULT: the solver for NEC-2 decks. Reads the request "temp.vrdt" beside
// DECK, computes the near field on its grid with nec2c (in strips, on every CPU it may use) and
// writes RESULT (.vrd). After each strip it writes "progress DONE TOTAL" (points) to stderr.
// SIGTERM, SIGINT or SIGHUP end every nec2c it started and remove its scratch folder.
#include "necsolve.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vireo-nec2c DECK RESULT\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    NecSolveOptions options;
    options.progress = true;
    std::string error;
    int signal = 0;
    if (!solveNecDeck(argv[1], argv[2], error, options, nullptr, &signal)) {
        if (signal) {
            // Ended as the signal would have ended it, now that nothing is left behind.
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
