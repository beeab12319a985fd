#pragma once
// The solver for NEC-2 decks: the request's grid cut into strips of whole rows, each strip as
// NE/NH cards for one nec2c process, up to J of them at once, the reports imported and joined
// in grid order into one .vrd result. Toolkit-free; vireo-nec2c and vireo-nec2c-mpi are its
// command lines.

#include "fieldstore.h"
#include "records.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct NecSolveTimes {
    double totalSeconds = 0;
    double nec2cSeconds = 0; // from the first nec2c started until the last one ended
};

// Whole rows (X lines) of the grid, consecutive in grid order: rows [firstRow, firstRow + rows)
// of Z plane `plane`, or the whole planes [plane, plane + planes) (then rows == ny).
struct NecStrip {
    int plane = 0, planes = 1;
    int firstRow = 0, rows = 0;
    std::size_t firstPoint = 0, points = 0; // in grid order
    bool operator==(const NecStrip&) const = default;
};

// The fewest points a strip has when the grid has more: a nec2c process solves the currents
// again for each strip, which must stay small beside its near field.
inline constexpr long kMinStripPoints = 1000;

// Cuts the grid into strips for `jobs` processes, long ones first and shorter as the grid is
// used up (each round of `jobs` strips takes about two thirds of what is left), so that whichever
// processes are free take the short strips at the end and none waits long for the last: none
// under `minPoints` points (unless the grid is smaller), a strip never across a Z plane unless
// it is whole planes (when a plane has fewer than `minPoints` points). One job: one strip. The
// strips cover the grid in order.
std::vector<NecStrip> planNecStrips(const GridSpec& grid, int jobs, long minPoints);

// The order to run a plan's strips in: the most points first (grid order among equals).
std::vector<int> necRunOrder(const std::vector<NecStrip>& plan);

// The strips of `rank` among ranks that run rankJobs[r] processes each, in the order to run
// them: each strip, most points first, goes to the rank with the fewest points a process so far
// (the lower rank among equals). Every rank works out the same shares.
std::vector<int> necRankStrips(const std::vector<NecStrip>& plan, const std::vector<int>& rankJobs,
                               int rank);

// J: VIREO_NEC2C_JOBS when set (a whole number from 1 to 4096), else the CPUs of the process's
// affinity mask. False with a message for a bad VIREO_NEC2C_JOBS or VIREO_NEC2C_STRIP_POINTS.
bool necJobs(int& jobs, std::string& error);
// VIREO_NEC2C_STRIP_POINTS when set (1 or more), else kMinStripPoints.
long necMinStripPoints();

// The deck nec2c computes for one strip.
std::string necStripDeck(std::string_view deckText, const GridSpec& request, const NecStrip& s);

// The points of one strip, on the request's exact coordinates and scaled to its power.
struct NecStripFields {
    std::vector<FieldPoint> e, h; // as the request's kind asks
    double frequencyMHz = 0;      // of nec2c's run; 0 when its report gave none
};

// The full path of `program` (as the shell finds it in PATH), or "" when there is none.
std::string findProgram(const std::string& program);

// The message for a nec2c that is not installed.
std::string nec2cMissingMessage();

struct NecRunOptions {
    std::string nec2c = "nec2c"; // the program, found in PATH
    int jobs = 1;                // processes at once
    std::string deckName;        // for messages
    // Called while the strips run, at least every `tickMs` ms (0: never); a message ends the run.
    std::function<std::string()> tick;
    int tickMs = 0;
};

// How a run of strips ended.
struct NecRunEnd {
    bool ok = false;
    int signal = 0; // SIGTERM, SIGINT or SIGHUP arrived: every nec2c was ended, the scratch removed
    std::string error;
    double nec2cSeconds = 0;
};

// Runs `strips` (indices into `plan`) with nec2c, `jobs` at once, each in the scratch folder
// `scratch` (emptied as strips end). `done` gets each strip's index and fields as it ends, in
// the order they end. On a signal or the first failure every nec2c still running is ended.
// SIGTERM, SIGINT, SIGHUP and SIGCHLD are blocked while it runs and waited for.
NecRunEnd runNecStrips(std::string_view deckText, const GridSpec& request,
                       const std::vector<NecStrip>& plan, const std::vector<int>& strips,
                       const std::string& scratch, const NecRunOptions& options,
                       const std::function<void(int, NecStripFields&&)>& done);

// A scratch folder "vireo-nec2c-<pid>-XXXXXX" in `parent` (the temporary folder when empty),
// removed with its owner; one whose owner is gone is removed when the next is made.
struct NecScratch {
    explicit NecScratch(const std::string& parent = {});
    ~NecScratch();
    NecScratch(const NecScratch&) = delete;
    NecScratch& operator=(const NecScratch&) = delete;
    std::string path; // empty when it could not be made
};

// Reads the request beside `deck` and the deck: false with a message.
bool readNecJob(const std::string& deck, GridSpec& request, std::string& text, std::string& error);

// The store for the request, its sets sized for the whole grid (false when memory is short).
bool prepareNecStore(const GridSpec& request, FieldStore& store, std::string& error);
// Copies a strip's fields into the store at its place in grid order.
void placeNecStrip(const NecStrip& s, NecStripFields&& f, FieldStore& store);
// The temporary a result is written to beside it, "RESULT.part-<pid>.vrd"; those of runs that
// are gone (killed between the write and the rename) are removed.
std::string necPartPath(const std::string& result);
// Sets the extremes and writes the store to `result` (through necPartPath).
bool finishNecStore(FieldStore& store, const std::string& result, std::string& error);

// The progress line: "progress DONE TOTAL\n".
std::string necProgressLine(std::size_t done, std::size_t total);
// Writes the progress line to stderr and, when VIREO_NEC2C_PROGRESS_FILE names a file, puts it
// in that file alone (through a temporary beside it), for a caller that cannot read stderr.
void reportNecProgress(std::size_t done, std::size_t total);

struct NecSolveOptions {
    std::string nec2c = "nec2c";
    int jobs = 0;          // 0: necJobs()
    long minPoints = 0;    // 0: necMinStripPoints()
    bool progress = false; // the progress lines on stderr
};

// The whole solve: reads the request "temp.vrdt" beside `deck`, writes `result`. False with a
// message: nec2c's own error text for a deck it refuses, the package to install when nec2c is
// missing; `signal` is set when a signal ended it.
bool solveNecDeck(const std::string& deck, const std::string& result, std::string& error,
                  const NecSolveOptions& options, NecSolveTimes* times = nullptr,
                  int* signal = nullptr);
bool solveNecDeck(const std::string& deck, const std::string& result, std::string& error,
                  NecSolveTimes* times = nullptr, const std::string& nec2c = "nec2c");
