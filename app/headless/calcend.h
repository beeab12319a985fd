#pragma once
// How a headless calculation ends early: on SIGTERM, SIGINT or SIGHUP, or when its time limit
// passes. Either turns into the run's cancel flag, so the solver runner ends the solver's whole
// process group before the command goes on.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <csignal>
#include <optional>
#include <string>

class CalcEnd : public QObject {
public:
    // Catches the three signals from now on (until destroyed; one that is ignored when the
    // command starts, as under nohup, stays ignored) and, once the event loop runs,
    // sets `cancel` when one arrives or `timeoutSeconds` have passed.
    CalcEnd(bool& cancel, std::optional<double> timeoutSeconds);
    ~CalcEnd() override;
    CalcEnd(const CalcEnd&) = delete;
    CalcEnd& operator=(const CalcEnd&) = delete;

    // The signal caught (0: none).
    int caught() const;
    bool timedOut() const { return m_timedOut; }
    // Ends the program as the signal caught would have: default action, the signal raised again.
    [[noreturn]] void endBySignal() const;

private:
    void check();

    bool& m_cancel;
    std::optional<double> m_timeout;
    bool m_timedOut = false;
    QTimer m_poll;
    QElapsedTimer m_started;
    struct sigaction m_old[3]{};
};

// "--timeout SECONDS": a number above 0; false with the problem.
bool parseTimeout(const std::string& text, double& seconds, std::string& problem);
