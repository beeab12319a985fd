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

// One run of a deck: the FR card whose run it is and the frequency.
struct DeckRun {
    int card = 0;
    double mhz = 0;
};

// The runs to compute: `one` (any frequency above 0; a frequency of the sweep within 0.5 kHz
// is computed with its own card's run) or every frequency of the sweep when `all`. False with a
// message.
inline constexpr int kMaxSweepFrequencies = 10000;
bool sweepFrequencies(const NecDeckInfo& info, std::optional<double> one, bool all,
                      std::vector<DeckRun>& out, std::string& error);

// RESULT with the frequency before its extension: "yagi.vrd" at 144 MHz is
// "yagi-144.000MHz.vrd"; `decimals` (3 or more) of MHz.
std::string sweepResultName(const std::string& result, double mhz, int decimals = 3);

// The names of a sweep's results: as many decimals of MHz as tell the frequencies apart (3 at
// least). False with a message when two would still share a name.
bool sweepResultNames(const std::string& result, const std::vector<DeckRun>& runs,
                      std::vector<std::string>& names, std::string& error);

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
