/*
 * Prepares the frequencies and file names of a calculation over one or more frequencies and shows
 * its progress. sweepFrequencies gives the runs, and sweepResultNames takes such runs and gives
 * one result name for each, in the same order. CalcProgressLine stands apart: on a terminal, a
 * timer reads a progress file, whose path is passed on in the environment, and rewrites one line
 * on stderr.
 */
#include "calcsweep.h"

#include "memory.h"
#include "numfmt.h"
#include "stalefiles.h"

#include <unistd.h>

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

int maxAxisSteps(bool deck) {
    return deck ? 2000 : 100;
}

bool calculationMemoryFits(const GridSpec& g, std::string& error) {
    const uint64_t points = uint64_t(g.pointTotal());
    const uint64_t bytes = points * sizeof(FieldPoint) * (g.fieldKind == 2 ? 2 : 1);
    if (memoryFits(bytes))
        return true;
    error = "not enough memory for " + std::to_string(points) + " points (" + byteCountText(bytes) +
            ", " + byteCountText(availableMemory()) + " available)";
    return false;
}

bool sweepFrequencies(const NecDeckInfo& info, std::optional<double> one, bool all,
                      std::vector<DeckRun>& out, std::string& error) {
    out.clear();
    const DeckSweep& sweep = info.sweep;
    if (!all) {
        // `one` is read without a check, so it must hold a frequency whenever `all` is false.
        out.push_back({deckCardFor(sweep, *one), *one});
        return true;
    }
    if (!sweep.hasFr) {
        error = "the deck has no FR card, so no sweep to choose from";
        return false;
    }
    if (sweep.total > kMaxSweepFrequencies) {
        error = "the sweep has " + std::to_string(sweep.total) + " frequencies, more than " +
                std::to_string(kMaxSweepFrequencies);
        return false;
    }
    for (std::size_t i = 0; i < sweep.mhz.size(); ++i)
        out.push_back({sweep.cardOf[i], sweep.mhz[i]});
    return true;
}

bool sweepResultNames(const std::string& result, const std::vector<DeckRun>& runs,
                      std::vector<std::string>& names, std::string& error) {
    // All names of a round share the number of decimals, and more are tried until they differ.
    // 14.1 and 14.1004 MHz both give "-14.100MHz" with 3 decimals, but "-14.1000MHz" and
    // "-14.1004MHz" with 4.
    for (int decimals = 3; decimals <= 17; ++decimals) {
        names.clear();
        std::set<std::string> seen;
        bool apart = true;
        for (const DeckRun& r : runs) {
            names.push_back(sweepResultName(result, r.mhz, decimals));
            apart = seen.insert(names.back()).second && apart;
        }
        if (apart)
            return true;
    }
    // Equal frequencies (two FR cards for the same one) cannot be told apart by name.
    std::set<std::string> seen;
    for (const std::string& n : names)
        if (!seen.insert(n).second) {
            error = "two frequencies of the sweep would both be written to " + n;
            return false;
        }
    return false;
}

std::string sweepResultName(const std::string& result, double mhz, int decimals) {
    const std::string tag = "-" + formatC("%.*f", decimals, mhz) + "MHz";
    const std::filesystem::path p(result);
    std::string ext = p.extension().string();
    std::string lower = ext;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower != ".vrd")
        return result + tag;
    // The extension keeps its spelling: "a.VRD" at 14.1 MHz with 3 decimals becomes
    // "a-14.100MHz.VRD".
    return result.substr(0, result.size() - ext.size()) + tag + ext;
}

QString withoutProgressLines(const QString& message) {
    static const QRegularExpression progress("^progress \\d+ \\d+\\s*$");
    QStringList kept;
    for (const QString& line : message.split('\n'))
        if (!progress.match(line).hasMatch())
            kept << line;
    // A heading whose progress lines were all dropped would end in a bare colon; trimming first
    // brings that colon to the end, where the pattern finds it.
    return kept.join('\n').trimmed().replace(QRegularExpression(":$"), "");
}

CalcProgressLine::CalcProgressLine(std::string label) : m_label(std::move(label)) {
    // Without a terminal on stderr m_file stays empty, which makes the destructor return at once,
    // and no timer runs.
    if (!::isatty(2))
        return;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    removeStaleOwned(tmp.string(), "vireo-progress-");
    std::string t = (tmp / (ownedPrefix("vireo-progress-") + "XXXXXX")).string();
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
    // One last read before the folder goes, so the final count is not lost between two ticks.
    show();
    if (!m_last.empty())
        std::fputs("\n", stderr);
    ::unsetenv("VIREO_NEC2C_PROGRESS_FILE");
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void CalcProgressLine::show() {
    std::ifstream f(m_file);
    std::string word;
    unsigned long long done = 0, total = 0;
    // A file that is missing, empty or half written is passed over until the next tick; a total of
    // 0 would divide by zero below.
    if (!(f >> word >> done >> total) || word != "progress" || total == 0)
        return;
    const std::string line = m_label + ": " + std::to_string(done * 100 / total) + " % of " +
                             std::to_string(total) + " points";
    if (line == m_last)
        return;
    m_last = line;
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
}
