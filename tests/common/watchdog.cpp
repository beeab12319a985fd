// A time limit on every test: a test that hangs (a wait that never ends, a modal loop nobody
// closes) ends the program with its name instead of stalling the suite. VIREO_TEST_LIMIT_S sets
// the limit in seconds (default 240; 0 turns it off).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

class Watchdog : public testing::EmptyTestEventListener {
public:
    explicit Watchdog(std::chrono::seconds limit) : m_limit(limit) {
        m_thread = std::thread([this] { watch(); });
    }
    ~Watchdog() override {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void OnTestStart(const testing::TestInfo& info) override {
        std::lock_guard lock(m_mutex);
        m_name = std::string(info.test_suite_name()) + "." + info.name();
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_armed = true;
        m_wake.notify_all();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        std::lock_guard lock(m_mutex);
        m_armed = false;
    }

private:
    void watch() {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_armed) {
                m_wake.wait(lock);
                continue;
            }
            if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed &&
                std::chrono::steady_clock::now() >= m_deadline) {
                std::fprintf(stderr, "\n%s did not end within %lld s: the test hangs.\n",
                             m_name.c_str(), static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                std::_Exit(124);
            }
        }
    }

    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::string m_name;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false, m_quit = false;
};

long limitSeconds() {
    const char* v = std::getenv("VIREO_TEST_LIMIT_S");
    return v && *v ? std::strtol(v, nullptr, 10) : 240;
}

// Installed before main() runs; gtest deletes its listeners at exit.
const bool installed = [] {
    if (const long s = limitSeconds(); s > 0)
        testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(std::chrono::seconds(s)));
    return true;
}();

} // namespace
