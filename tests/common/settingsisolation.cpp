// Linked into every test binary with main windows: a test's windows read and write no settings
// file unless the test names one in SettingsPathOverride, so no test sees what another left
// behind and nothing is written beside the test binary.
#include "settings.h"

#include <gtest/gtest.h>

namespace {

class SettingsIsolation : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        SettingsPathOverride.clear();
        NoSettingsFile = true;
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettingsIsolation);
    return true;
}();

} // namespace
