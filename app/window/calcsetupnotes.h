#pragma once
// What opening an antenna model or a NEC-2 deck found for the calculation setup.

#include <QString>

#include <optional>
#include <vector>

struct CalcSetupNotes {
    QString note;     // what the setup's caption adds (a deck's sweep)
    QString gridNote; // why there is no first grid from the wires, when there is none
    std::vector<double> frequencies; // the deck's frequencies
    std::vector<int> frequencyCards; // the FR card of each
    std::optional<double> deckMHz;   // the first of them
    bool fieldOfModel = false;       // the field shown was computed from this model
};
