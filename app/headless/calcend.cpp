/*
 * Turns a signal or an expired time limit into a cancel flag that the running calculation can see.
 * The handler only records the signal number; a timer in the event loop picks it up and sets the
 * flag. The record is global, so only one such object should live at a time.
 */
#include "calcend.h"

#include "numfmt.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// A handler may do very little legally; storing to a volatile sig_atomic_t is allowed.
volatile std::sig_atomic_t g_caught = 0;

extern "C" void onEndSignal(int sig) {
    g_caught = sig;
}

} // namespace

CalcEnd::CalcEnd(bool& cancel, std::optional<double> timeoutSeconds)
    : m_cancel(cancel), m_timeout(timeoutSeconds) {
    g_caught = 0;
    struct sigaction sa {};
    sa.sa_handler = onEndSignal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 3; ++i) {
        // A signal ignored from the start stays ignored: "nohup vireo --calculate" outlives the
        // terminal.
        ::sigaction(kSignals[i], nullptr, &m_old[i]);
        if (m_old[i].sa_handler != SIG_IGN)
            ::sigaction(kSignals[i], &sa, nullptr);
    }
    m_started.start();
    // A signal or timeout is noticed up to about 50 ms late, and only while the event loop runs.
    m_poll.setInterval(50);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { check(); });
    m_poll.start();
}

CalcEnd::~CalcEnd() {
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &m_old[i], nullptr);
}

int CalcEnd::caught() const {
    return int(g_caught);
}

void CalcEnd::check() {
    if (g_caught)
        m_cancel = true;
    // Milliseconds as a double: any time limit, however large, compares without overflow.
    if (m_timeout && double(m_started.elapsed()) >= *m_timeout * 1000.0) {
        m_timedOut = true;
        m_cancel = true;
    }
}

void CalcEnd::endBySignal() const {
    // Call only after a signal was caught, while caught() is not 0.
    const int sig = caught();
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    ::raise(sig);
    // Reached only if the raised signal did not kill the process, for instance because it is
    // blocked; SIGTERM (15) then gives 143.
    std::_Exit(128 + sig);
}

bool parseTimeout(const std::string& text, double& seconds, std::string& problem) {
    double v = 0;
    // Written as !(v > 0) so that NaN is refused too.
    if (!parseDouble(text, v) || !(v > 0) || !std::isfinite(v)) {
        problem = "--timeout must be a number of seconds above 0, not \"" + text + "\"";
        return false;
    }
    seconds = v;
    return true;
}
