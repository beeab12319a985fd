#pragma once
// Runs an external solver: one process at a time, no shell, polled every 200 ms while the
// event loop keeps the windows responsive; a cancel ends it (terminate, then kill).

#include "calcrequest.h"
#include "requestlock.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct SolverRun {
    enum class Status { Finished, StartFailed, Cancelled, Busy };
    Status status = Status::StartFailed;
    int exitCode = 0;
    bool crashed = false;
    QString error;     // for StartFailed: names the program and the system's reason
    QByteArray stdErr; // the last 64 KiB the solver wrote to its standard error, its progress
                       // lines left out
};

// Called with the solver's progress ("progress DONE TOTAL" lines on its standard error) as it
// arrives.
using SolverProgress = std::function<void(long long done, long long total)>;

// Starts `cmd` and waits for it. Every 200 ms (and on every event in between) `cancel` is
// looked at; once it is true the solver is asked to end and killed when it has not ended within
// the grace period. Returns Busy when a run is already going on.
SolverRun runSolverProcess(const SolverCommand& cmd, const bool& cancel,
                           const SolverProgress& progress = {});

// True while a solver runs.
bool solverRunning();

// Ends a running solver and waits until it has ended (the main window's close). Sets the
// program-wide cancel flag so the run counts as cancelled.
void cancelSolverAndWait();

// The grace between the polite terminate and the kill, in ms.
inline constexpr int kTerminateGraceMs = 1500;

// A whole run as the setup and --calculate do it: the stale "temp.vrd" in the program's folder
// is deleted, the solver runs, and the run succeeds only when a file lies at `result` that this
// run wrote and that holds what the request beside the model asked (kind, counts, extents).
// `message` says why it failed (empty for a cancel).
struct CalcOutcome {
    bool ok = false;
    bool cancelled = false;
    QString message;
};
// The solver's standard error for a message: control characters (escape sequences, carriage
// returns, bells) and invisible format characters become U+FFFD; tabs become blanks; line ends
// stay.
QString printableSolverText(const QByteArray& stdErr);

CalcOutcome runCalculation(const SolverCommand& cmd, const std::string& result,
                           const std::string& programTempVrd, const bool& cancel,
                           const SolverProgress& progress = {});

// Takes the request's lock, waiting while another run holds it; the event loop runs meanwhile
// and `cancel` is looked at every 100 ms. `waiting` is called once, with the holder's process
// id, when the lock is taken by another run. False when cancelled (error empty) or when the lock
// cannot be had (error says why).
bool waitForRequestLock(RequestLock& lock, const bool& cancel,
                        const std::function<void(long long holder)>& waiting, std::string& error);
