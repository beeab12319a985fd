#pragma once
// The command line: the table of headless modes and the window's FILE [RESULT]. Unknown options
// are errors; "--" ends the options.
//
// A new mode is one entry in the table of commands.cpp: its option, its synopsis, its lines for
// --help and the function that runs it with the arguments that follow the option.

#include <optional>
#include <string>
#include <vector>

struct HeadlessMode {
    const char* option;   // "--convert": the first argument that starts the mode
    const char* synopsis; // "IN OUT.vrd": what follows it on the usage line
    std::string (*help)();
    int (*run)(const std::vector<std::string>& args); // the exit status
};

// The modes, in the order --help lists them.
const std::vector<HeadlessMode>& headlessModes();

// Runs the headless mode that argv names, or refuses arguments the window does not take, and
// returns the exit status. Otherwise nothing, and `files` holds the window's FILE [RESULT]
// (further names are passed on and ignored). Messages are one line on stderr.
std::optional<int> runHeadlessCommand(int argc, char** argv, std::vector<std::string>& files);

// An empty text when the window can be shown, otherwise the one-line reason (no display).
std::string displayProblem();
// The one-line message for a window that cannot be shown, with the reason.
std::string noDisplayMessage(const std::string& why);
