/*
 * Turns the command line into a grid request, has an external solver compute it and reads the
 * result back before reporting success. runCalculate refuses wrong input in stages, from the text
 * of the options through the model and its ground to memory and file names, and no solver starts
 * until all have passed. A plain run goes straight to calculateOnce; with a frequency option
 * calculateFrequencies writes one deck per run into a scratch folder and calls calculateOnce for
 * each. The cancel flag is shared by CalcEnd, the wait for the lock and the solver's run. A caught
 * signal is acted on last, when the scratch folder is gone.
 */
#include "calculatecmd.h"

#include "antdef.h"
#include "calcend.h"
#include "calcrequest.h"
#include "calcsweep.h"
#include "loadfile.h"
#include "modeargs.h"
#include "necdeck.h"
#include "numfmt.h"
#include "setupcheck.h"
#include "solverrunner.h"
#include "stalefiles.h"
#include "vrdfile.h"
#include "workfolder.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace {

const std::string kMode = "vireo --calculate: ";
// The scratch folders of sweeps in $TMPDIR: "vireo-sweep-<pid>-XXXXXX".
const std::string kSweepScratch = "vireo-sweep-";

// "START,STOP,STEPS": two numbers and a whole number of steps.
bool parseAxis(const std::string& text, AxisInput& a) {
    // Without a first comma c1 is npos and c2 takes it over, so the one test below covers either
    // comma missing. A third comma lands in the text of the steps and is refused there.
    const auto c1 = text.find(',');
    const auto c2 = c1 == std::string::npos ? c1 : text.find(',', c1 + 1);
    if (c2 == std::string::npos)
        return false;
    double start = 0, stop = 0;
    if (!parseDouble(std::string_view(text).substr(0, c1), start) ||
        !parseDouble(std::string_view(text).substr(c1 + 1, c2 - c1 - 1), stop))
        return false;
    // from_chars skips no blanks and stops at the first character that is not a digit, so the
    // pointer test refuses "1.5" and "10 ". A number too large for an int is well formed all the
    // same and gets past this test.
    const std::string steps = text.substr(c2 + 1);
    int n = 0;
    const auto r = std::from_chars(steps.data(), steps.data() + steps.size(), n);
    if (steps.empty() || r.ptr != steps.data() + steps.size() ||
        (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
        return false;
    // from_chars leaves n untouched on overflow, so it is set here. What is stored is points, one
    // more than steps: "0,10,5" gives 6. An overflowing count is stored as 1000001 and one too far
    // below zero as 0, and the range check in runCalculate refuses both.
    if (r.ec == std::errc::result_out_of_range)
        n = steps[0] == '-' ? -1 : 1000000; // a count of steps, just too many (or too few)
    // Far beyond any limit: kept there, without an overflow, for the range check to refuse.
    a = {start, stop, n < 1000000 ? n + 1 : 1000001};
    return true;
}

// One run of the solver: the request beside `model`, RESULT written and checked. `shown` is
// the model's name for messages (a sweep hands the solver a copy of the deck).
int calculateOnce(const std::string& model, const std::string& shown, const std::string& result,
                  const GridSpec& req, bool& cancel, const CalcEnd& end,
                  std::optional<double> timeout) {
    std::string error;
    // In a sweep `model` is the copy in the scratch folder, so the request and its lock lie there
    // and not beside the user's deck. The lock object lives until this function returns, past the
    // solver's run and the reading of the result.
    const std::string request = requestPathBeside(model);
    // Another run beside the same model would overwrite the request: one at a time.
    RequestLock lock(request);
    if (!waitForRequestLock(
            lock, cancel,
            [&](long long holder) {
                std::cerr << shown << ": waiting for another calculation in its folder"
                          << (holder > 0 ? " (process " + std::to_string(holder) + ")" : "")
                          << " to end\n";
            },
            error)) {
        // A wait without the lock has three endings, told apart in this order: a signal, which
        // needs no message because runCalculate ends the program by it; the timeout, which names
        // the file that was held; and any other error. The timeout is dereferenced only after
        // timedOut(), and `end` was built from that same optional.
        if (end.caught())
            return 1;
        if (end.timedOut())
            return failWith(kMode + "another calculation held " + request + " for " +
                            formatGeneral(*timeout) + " s");
        return failWith(kMode + error);
    }
    if (!writeRequest(request, req, error))
        return failWith(error);
    const QString programDir = QCoreApplication::applicationDirPath();
    CalcOutcome out;
    {
        // The inner scope ends the progress line as soon as the solver returns, so that the
        // messages below are written after it is gone.
        CalcProgressLine progress(shown);
        out = runCalculation(
            solverCommand(solverFor(model, programDir.toStdString()), model, result), result,
            QDir(QString::fromStdString(workFolder(programDir.toStdString())))
                .filePath("temp.vrd")
                .toStdString(),
            cancel);
    }
    // Tested before out.ok, because a solver ended from here would otherwise be reported as one
    // that failed by itself. A signal goes before the timeout when both have happened.
    if (end.caught() || end.timedOut()) {
        // With an error code a removal that fails does not throw; the run has failed already and
        // its own message matters more.
        std::error_code ec;
        std::filesystem::remove(request, ec); // the request of a run that did not finish
        if (end.caught())
            return 1; // the caller ends the program as the signal would, after its clean-up
        return failWith(kMode + "the solver did not finish within " + formatGeneral(*timeout) +
                        " s and was ended");
    }
    if (!out.ok) {
        // The solver knows the scratch copy only, so in a sweep that path is replaced by the
        // deck's name and frequency, which the user can recognise.
        QString message = withoutProgressLines(out.message);
        if (shown != model)
            message.replace(QString::fromStdString(model), QString::fromStdString(shown));
        return failWith(kMode + message.toStdString());
    }
    // The solver's own report of success is not enough: the file has to load as well. The grid
    // printed below comes from its header, not from the request.
    VrdData data;
    if (!readVrdFile(result, data, error))
        return failWith(kMode + "the solver's result does not load: " + error);
    const GridSpec& g = data.header.grid;
    // The header has 1 for E and 2 for H, while the request's fieldKind has 0 for E and 1 for H;
    // the two must not be mixed.
    std::cout << result << ": "
              << (data.header.kind == 1   ? "E"
                  : data.header.kind == 2 ? "H"
                                          : "E and H")
              << " on " << g.nx << " x " << g.ny << " x " << g.nz << " points\n";
    return 0;
}

// The deck at each frequency: a copy with that frequency's run alone, in a scratch folder with
// its request, one result each.
int calculateFrequencies(const std::string& model, const std::vector<std::string>& results,
                         const GridSpec& req, const std::vector<DeckRun>& runs, bool& cancel,
                         const CalcEnd& end, std::optional<double> timeout) {
    // The deck is read once and each copy is made from this text, so an edit to the file during a
    // long sweep does not reach the later frequencies.
    std::string text, error;
    if (!readNecDeck(model, text, error))
        return failWith(kMode + error);
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    removeStaleOwned(tmp.string(), kSweepScratch);
    // mkdtemp writes the unique letters over the six X in place, so `dir` holds the real name only
    // after the call, and the clean-up object below has to be made after it.
    std::string dir = (tmp / (ownedPrefix(kSweepScratch) + "XXXXXX")).string();
    if (!::mkdtemp(dir.data()))
        return failWith(kMode + "cannot make a scratch folder for the sweep");
    // From here every return, after a failure or a caught signal too, deletes the folder with the
    // deck copy in it. The error code keeps remove_all from throwing out of a destructor, which
    // would terminate the program.
    struct Remove {
        std::string dir;
        ~Remove() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } remove{dir};
    // The copy keeps the deck's file name and with it the extension, since solverFor is given this
    // path and not the original one.
    const std::string copy =
        (std::filesystem::path(dir) / std::filesystem::path(model).filename()).string();
    // results[i] belongs to runs[i], so there must be a name for each run. With --frequency that
    // is RESULT as typed; with --all-frequencies sweepResultNames has made the list from the runs.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        {
            // The same path is rewritten for each frequency. The flush brings a write error, such
            // as a full disk, to light before the solver starts, and the end of the scope closes
            // the file before the solver opens it.
            std::ofstream f(copy, std::ios::binary | std::ios::trunc);
            f << deckAtFrequency(text, runs[i].card, runs[i].mhz);
            if (!f.flush())
                return failWith(kMode + copy + ": cannot write the deck");
        }
        // The first run that fails ends the sweep; nothing here removes the results already
        // written for earlier frequencies. One CalcEnd serves all the runs.
        const int rc = calculateOnce(copy, model + " at " + formatGeneral(runs[i].mhz) + " MHz",
                                     results[i], req, cancel, end, timeout);
        if (rc != 0)
            return rc;
    }
    return 0;
}

} // namespace

// The limits and defaults are written out as text here: a change to maxAxisSteps, or to the
// starting values in runCalculate, has to be repeated in it.
std::string calculateHelp() {
    return "          compute the near field of MODEL (.wzk, or a NEC-2 deck .nec) on the grid\n"
           "          given, as OK in the calculation setup does, and write RESULT.vrd\n"
           "  --x|--y|--z START,STOP,STEPS  the axis in metres; STEPS 0 to 100 (0 to 2000\n"
           "                     for a deck), the points are STEPS + 1 (required, all three)\n"
           "  --field e|h|eh     the field to compute (default e)\n"
           "  --power W          the transmitter power (default 100)\n"
           "  --timeout SECONDS  end a solver that has not finished by then (default: none)\n"
           "  --frequency MHZ    a deck: compute at this frequency (any above 0; one of its\n"
           "                     FR cards' frequencies is computed with that card's run)\n"
           "  --all-frequencies  a deck: compute every frequency of its FR cards, each into\n"
           "                     RESULT named after it (yagi-144.000MHz.vrd, ...), with as\n"
           "                     many decimals as tell the frequencies apart\n"
           "          The solver is VRSolver32.exe beside vireo or VIREO_SOLVER for .wzk, and\n"
           "          vireo-nec2c (nec2c) for .nec; a sweep computes its first frequency unless\n"
           "          told otherwise. On a terminal a progress line goes to stderr.\n";
}

namespace {

bool endsInVrd(const std::string& name) {
    // Needed before the substr: for a shorter name size() - 4 would wrap round to a huge position
    // and substr would throw.
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // tolower is undefined for a negative char, which a byte of a UTF-8 name can be; hence the
    // cast. ".VRD" counts as ".vrd".
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".vrd";
}

} // namespace

int runCalculate(const std::vector<std::string>& args) {
    // Optional, so that an axis that was not given can be told from one given as zeros.
    std::optional<AxisInput> axes[3];
    int field = 0;
    double power = 100;
    std::optional<double> timeout;
    std::optional<double> frequency;
    bool allFrequencies = false;
    ModeArguments parsed;
    std::string problem;
    // The first list holds the options that take a value, the second the bare flag.
    if (!splitModeArguments(args,
                            {"--x", "--y", "--z", "--field", "--power", "--timeout", "--frequency"},
                            {"--all-frequencies"}, parsed, problem))
        return failWith(kMode + problem + " (see vireo --help)");
    for (const auto& option : parsed.options) {
        const std::string& a = option.first;
        const std::string& v = option.second;
        const int axis = a == "--x" ? 0 : a == "--y" ? 1 : a == "--z" ? 2 : -1;
        if (axis >= 0) {
            AxisInput in;
            if (!parseAxis(v, in))
                return failWith(kMode + a + " must be START,STOP,STEPS, not \"" + v + "\"");
            axes[axis] = in;
        } else if (a == "--field") {
            if (v == "e" || v == "E")
                field = 0;
            else if (v == "h" || v == "H")
                field = 1;
            else if (v == "eh" || v == "EH")
                field = 2;
            else
                return failWith(kMode + std::string("--field must be e, h or eh, not \"") + v +
                                "\"");
        } else if (a == "--timeout") {
            double seconds = 0;
            if (!parseTimeout(v, seconds, problem))
                return failWith(kMode + problem);
            timeout = seconds;
        } else if (a == "--frequency") {
            double mhz = 0;
            // Written as !(mhz > 0) because a NaN fails every comparison and is refused this way
            // too.
            if (!parseDouble(v, mhz) || !(mhz > 0))
                return failWith(kMode + "--frequency must be a number of MHz above 0, not \"" + v +
                                "\"");
            frequency = mhz;
        } else if (a == "--all-frequencies") {
            allFrequencies = true;
        } else {
            // Whatever has no branch of its own ends up here as the power, so a new option in the
            // lists above needs a branch before this one.
            if (!parseDouble(v, power) || power <= 0)
                return failWith(kMode + std::string("--power must be a number above 0, not \"") +
                                v + "\"");
        }
    }
    const std::vector<std::string>& names = parsed.names;
    if (names.size() != 2)
        return failWith(kMode + "expected MODEL and RESULT.vrd (see vireo --help)");
    const std::string& model = names[0];
    const std::string& result = names[1];
    if (result.empty())
        return failWith(kMode + "RESULT must not be empty");
    // A result is a field file, as --convert writes (a sweep puts the frequency before ".vrd");
    // one that is the model itself is refused below, saying so.
    std::error_code sameEc;
    // equivalent with an error code answers false when a file does not exist, so a new RESULT with
    // another ending is refused here.
    if (!endsInVrd(result) && !std::filesystem::equivalent(result, model, sameEc))
        return failWith(kMode + "RESULT must end in .vrd, not \"" + result + "\"");
    const char* axisName[3] = {"--x", "--y", "--z"};
    for (int k = 0; k < 3; ++k)
        if (!axes[k])
            return failWith(kMode + std::string(axisName[k]) + " START,STOP,STEPS is required");

    // The model as the open reads it: its ground flag.
    const bool deck = isNecDeck(model);
    if (formatForName(model) != FileFormat::Wzk && !deck)
        return failWith(kMode + model + ": not an antenna model (.wzk) or a NEC-2 deck (.nec)");
    // This waits until the kind of model is known, as the limit depends on it. The count is one
    // above the steps typed, so the message takes one off again: "0,1,150" for a .wzk is held as
    // 151, above the 101 allowed, and reported as 150.
    for (int k = 0; k < 3; ++k)
        if (axes[k]->count < 1 || axes[k]->count > maxAxisSteps(deck) + 1)
            return failWith(kMode + axisName[k] + ": STEPS must be 0 to " +
                            std::to_string(maxAxisSteps(deck)) + (deck ? " for a deck" : "") +
                            ", not " + std::to_string(axes[k]->count - 1));
    if ((frequency || allFrequencies) && !deck)
        return failWith(kMode + "--frequency and --all-frequencies are for NEC-2 decks (.nec)");
    if (frequency && allFrequencies)
        return failWith(kMode + "--frequency and --all-frequencies exclude each other");
    std::string error;
    ModelGlobals globals;
    NecDeckInfo info;
    std::error_code missing;
    // symlink_status looks at the link and not at its target, so a dangling link passes here and
    // is left for the reading of the model to report.
    if (!std::filesystem::exists(std::filesystem::symlink_status(model, missing)))
        return failWith(kMode + model + ": no such file");
    if (deck) {
        if (!readNecDeckInfo(model, info, error, kMaxSweepFrequencies))
            return failWith(error);
        // A deck does not go through openModel. Its ground is put into the same globals, so that
        // the checks below treat both kinds of model alike.
        globals.groundFlag = info.ground ? 1 : 0;
        if (info.sweep.total > 1 && !frequency && !allFrequencies)
            std::cerr << model << ": a sweep of " << info.sweep.total << " frequencies: the first, "
                      << formatGeneral(info.sweep.mhz.front()) << " MHz, is computed\n";
    } else {
        const ModelOpen opened = openModel(model, antdef(), globals, error);
        if (opened == ModelOpen::Missing)
            return failWith(kMode + model + ": no such file"); // a dangling link
        if (opened == ModelOpen::Refused)
            return failWith(error);
    }
    const bool ground = globals.groundFlag != 0;

    // The dialog's checks.
    for (int k = 0; k < 3; ++k) {
        // The ground is tested first to get a message of its own, since axisWrong is told of it as
        // well. What axisWrong then refuses is explained by the count: "0,1,0" has one point but
        // two ends, and "1,1,5" has six points and no length.
        const AxisInput& a = *axes[k];
        if (k == 2 && underGround(a, ground).under)
            return failWith(kMode + "--z: under ground: the model has a ground, so Z START and "
                                    "STOP must be above 0");
        if (axisWrong(a, k == 2, ground))
            return failWith(kMode + axisName[k] +
                            (a.count == 1 ? ": 0 steps need START equal to STOP"
                                          : ": START equals STOP, so STEPS must be 0"));
    }
    // Equal ends pass, as an axis of 0 steps has them.
    for (int k = 0; k < 3; ++k)
        if (axes[k]->start > axes[k]->stop)
            return failWith(kMode + axisName[k] + ": START " + formatGeneral(axes[k]->start) +
                            " lies above STOP " + formatGeneral(axes[k]->stop) +
                            ": an axis runs upwards");

    GridSpec req;
    req.fieldKind = field;
    req.power = power;
    req.xStart = axes[0]->start, req.xStop = axes[0]->stop, req.nx = axes[0]->count;
    req.yStart = axes[1]->start, req.yStop = axes[1]->stop, req.ny = axes[1]->count;
    req.zStart = axes[2]->start, req.zStop = axes[2]->stop, req.nz = axes[2]->count;
    // The limits per axis do not bound the product: a deck may ask for 2001 points on each axis,
    // which is 8,012,006,001 in all.
    if (!calculationMemoryFits(req, error))
        return failWith(kMode + error);
    // Stays empty without a frequency option, and that is what selects the single run of the model
    // itself further down.
    std::vector<DeckRun> runs;
    if ((frequency || allFrequencies) &&
        !sweepFrequencies(info, frequency, allFrequencies, runs, error))
        return failWith(kMode + model + ": " + error);
    std::vector<std::string> results{result};
    if (allFrequencies && !sweepResultNames(result, runs, results, error))
        return failWith(kMode + error);
    // A result over the model would replace the deck with the field.
    for (const std::string& r : results) {
        std::error_code ec;
        if (std::filesystem::equivalent(r, model, ec))
            return failWith(kMode + "RESULT " + r + " is the model " + model);
    }

    // QCoreApplication keeps referring to argc and argv, so these locals are declared before it
    // and outlive it. It must exist before calculateOnce asks for applicationDirPath and before
    // the progress line's timer is used.
    int argc = 1;
    char name[] = "vireo";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    bool cancel = false;
    const CalcEnd end(cancel, timeout); // from here a signal ends the solver, not only us
    // A sweep's scratch folder is removed before a caught signal ends the program.
    const int rc = !runs.empty()
                       ? calculateFrequencies(model, results, req, runs, cancel, end, timeout)
                       : calculateOnce(model, model, result, req, cancel, end, timeout);
    // By now the scratch folder's destructor has run. Returning rc instead would give the caller a
    // plain 1, with no sign of the signal.
    if (end.caught())
        end.endBySignal();
    return rc;
}
