#pragma once
// --calculate beyond the setup dialog: fine grids for decks, the memory they need, one or every
// frequency of a deck's sweep, and the progress line on a terminal.

#include "necdeck.h"
#include "records.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

// The most steps an axis may have: 2000 for a NEC-2 deck, the dialog's 100 for a model.
int maxAxisSteps(bool deck);

// False with a message when the request's points do not fit in memory (the solver holds them
// all, as the result's loader does after it).
bool calculationMemoryFits(const GridSpec& request, std::string& error);

// The frequencies to compute: `one` when it is in the deck's sweep (to 0.5 kHz), or every one of
// the sweep when `all`. False with a message.
inline constexpr int kMaxSweepFrequencies = 10000;
bool sweepFrequencies(const NecDeckInfo& info, std::optional<double> one, bool all,
                      std::vector<double>& out, std::string& error);

// RESULT with the frequency before its extension: "yagi.vrd" at 144 MHz is
// "yagi-144.000MHz.vrd".
std::string sweepResultName(const std::string& result, double mhz);

// The solver's message without its progress lines.
QString withoutProgressLines(const QString& message);

// The share of the grid done, read from the file the deck solver keeps
// (VIREO_NEC2C_PROGRESS_FILE) and shown on stderr as one line rewritten in place, while it
// lives, when stderr is a terminal.
class CalcProgressLine : public QObject {
public:
    explicit CalcProgressLine(std::string label);
    ~CalcProgressLine() override;
    bool active() const { return !m_file.empty(); }

private:
    void show();
    std::string m_label, m_dir, m_file, m_last;
    QTimer m_timer;
};
