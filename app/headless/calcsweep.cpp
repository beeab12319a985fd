/*
 * Supports calculations over fine grids and frequency sweeps: it checks memory, picks frequencies,
 * names one result per frequency, tidies solver messages and shows progress. The functions stand
 * alone and report failure through an error text. The progress object works through a private
 * folder and an environment variable, so it must exist before the solver starts and outlive it.
 */
#include "calcsweep.h"

#include "memory.h"
#include "numfmt.h"

#include <unistd.h>

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

int maxAxisSteps(bool deck) {
    return deck ? 2000 : 100;
}

bool calculationMemoryFits(const GridSpec& g, std::string& error) {
    const uint64_t points = uint64_t(g.pointTotal());
    // A fieldKind of 2 needs two FieldPoint records per grid point, so the estimate doubles.
    const uint64_t bytes = points * sizeof(FieldPoint) * (g.fieldKind == 2 ? 2 : 1);
    if (memoryFits(bytes))
        return true;
    error = "not enough memory for " + std::to_string(points) + " points (" + byteCountText(bytes) +
            ", " + byteCountText(availableMemory()) + " available)";
    return false;
}

// When all is false, one must hold a value, as it is read without a test.
bool sweepFrequencies(const NecDeckInfo& info, std::optional<double> one, bool all,
                      std::vector<double>& out, std::string& error) {
    out.clear();
    if (!info.hasFr) {
        error = "the deck has no FR card, so no sweep to choose from";
        return false;
    }
    // Too long a sweep is refused outright rather than silently cut short.
    if (all && info.frequencies > kMaxSweepFrequencies) {
        error = "the sweep has " + std::to_string(info.frequencies) + " frequencies, more than " +
                std::to_string(kMaxSweepFrequencies);
        return false;
    }
    const std::vector<double> sweep = necSweepFrequencies(info, kMaxSweepFrequencies);
    if (all) {
        out = sweep;
        return true;
    }
    for (double f : sweep)
        if (std::fabs(f - *one) <= 0.0005) {
            // Stores the sweep's own value, not the one asked for: 144.0004 finds 144 and yields
            // 144.
            out.push_back(f);
            return true;
        }
    error =
        formatGeneral(*one) + " MHz is not in the deck's sweep (" +
        std::to_string(info.frequencies) + (info.frequencies == 1 ? " frequency" : " frequencies") +
        " from " + formatGeneral(sweep.front()) + " MHz" +
        (sweep.size() > 1 ? " to " + formatGeneral(sweep.back()) + " MHz" : std::string()) + ")";
    return false;
}

// The extension is matched without regard to case but kept as typed: "yagi.VRD" becomes
// "yagi-144.000MHz.VRD". Any other name gets the tag at its end, so "out.dat" becomes
// "out.dat-144.000MHz".
std::string sweepResultName(const std::string& result, double mhz) {
    const std::string tag = "-" + formatC("%.3f", mhz) + "MHz";
    const std::filesystem::path p(result);
    std::string ext = p.extension().string();
    std::string lower = ext;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower != ".vrd")
        return result + tag;
    return result.substr(0, result.size() - ext.size()) + tag + ext;
}

QString withoutProgressLines(const QString& message) {
    static const QRegularExpression progress("^progress \\d+ \\d+\\s*$");
    QStringList kept;
    for (const QString& line : message.split('\n'))
        if (!progress.match(line).hasMatch())
            kept << line;
    // Trimming comes first so that a colon left dangling by the removed lines is last: "failed:"
    // followed by "progress 3 10" ends as "failed".
    return kept.join('\n').trimmed().replace(QRegularExpression(":$"), "");
}

CalcProgressLine::CalcProgressLine(std::string label) : m_label(std::move(label)) {
    // Leaving early keeps m_file empty, which marks the object inactive and makes the destructor
    // do nothing.
    if (!::isatty(2))
        return;
    std::string t = (std::filesystem::temp_directory_path() / "vireo-progress-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so t holds the real folder name afterwards.
    if (!::mkdtemp(t.data()))
        return;
    m_dir = t;
    m_file = m_dir + "/progress";
    ::setenv("VIREO_NEC2C_PROGRESS_FILE", m_file.c_str(), 1);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { show(); });
    m_timer.start(250);
}

CalcProgressLine::~CalcProgressLine() {
    if (m_file.empty())
        return;
    // One last reading shows the final figure before the file is removed; the newline then keeps
    // later output off the rewritten line.
    show();
    if (!m_last.empty())
        std::fputs("\n", stderr);
    ::unsetenv("VIREO_NEC2C_PROGRESS_FILE");
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void CalcProgressLine::show() {
    std::ifstream f(m_file);
    std::string word;
    unsigned long long done = 0, total = 0;
    // A missing or half-written file fails to parse and is skipped until the next tick; the test
    // for 0 protects the division below.
    if (!(f >> word >> done >> total) || word != "progress" || total == 0)
        return;
    // Whole-number division rounds down: 399 of 400 points shows 99 %, so 100 % appears only when
    // all are done.
    const std::string line = m_label + ": " + std::to_string(done * 100 / total) + " % of " +
                             std::to_string(total) + " points";
    if (line == m_last)
        return;
    m_last = line;
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
}
