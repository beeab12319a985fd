#pragma once
// The command line: the headless modes (--info, --convert, --export-image, --help, --version)
// and the window's FILE [RESULT]. Unknown options are errors; "--" ends the options.
//
// A new mode is one entry in the table of commands.cpp: its option, its synopsis, its lines for
// --help and the function that runs it with the arguments that follow the option.

#include "fieldstore.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// True for an argument that is an option, not a file name: "-" followed by anything.
bool isOption(std::string_view arg);

// A mode's arguments split into names and options: "--" ends the options; a value follows its
// option as the next argument or after "=" ("--size=800x600"). `valued` lists the options that
// take a value, `flags` those that take none.
struct ModeArguments {
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> options; // name and value, in order given
};

// False with the problem, without the mode: "unknown option -q", "--x needs a value",
// "--x is given twice", "--normalized takes no value".
bool splitModeArguments(const std::vector<std::string>& args,
                        std::initializer_list<std::string_view> valued,
                        std::initializer_list<std::string_view> flags, ModeArguments& out,
                        std::string& problem);

// The arguments of a mode that takes only names: an option before "--" is an error, "--" is
// dropped. False with a one-line message naming the mode.
bool namesOnly(const std::string& mode, const std::vector<std::string>& args,
               std::vector<std::string>& names, std::string& error);

// Prints a one-line message to stderr (newlines become spaces) and returns 1.
int failWith(std::string message);

// An empty text when the window can be shown, otherwise the one-line reason (no display).
std::string displayProblem();
// The one-line message for a window that cannot be shown, with the reason.
std::string noDisplayMessage(const std::string& why);

// The --info answer for a loaded store.
std::string infoJson(const std::string& file, const FieldStore& store);

// JSON text of a string and of a number (shortest round-trip form; null when not finite).
std::string jsonString(const std::string& s);
std::string jsonNumber(double v);
