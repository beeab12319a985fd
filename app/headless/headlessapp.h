#pragma once
// The Qt application of a command that draws without a display: the offscreen platform unless
// one was chosen, only Qt's failures on stderr, and every window that would be shown refused.

#include "application.h"

#include <string>

class HeadlessApplication {
public:
    HeadlessApplication();
    HeadlessApplication(const HeadlessApplication&) = delete;
    HeadlessApplication& operator=(const HeadlessApplication&) = delete;

    // Empty while no window was refused, else the command's one-line message for `file`:
    // "MODE: FILE asked for a window (NAMES), which a command without a display cannot show".
    std::string refusal(const std::string& mode, const std::string& file) const;

private:
    int m_argc = 1;
    char m_name[6] = "vireo";
    char* m_argv[2] = {m_name, nullptr};
    VireoApplication m_app; // after the arguments it keeps references to
};
