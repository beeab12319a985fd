#pragma once
// The arguments of the headless modes: names and options split the same way for every mode,
// and the one-line message a mode fails with.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A mode's exit status once its output is out: the standard output flushed and checked, so
// that a closed standard output, /dev/full or a full disk is an error (1, with the reason on
// stderr) and never a success with nothing written.
int withOutputChecked(const std::string& mode, int status);

// Standard input, output and error that are closed at the start are opened on /dev/null for
// reading, so that no file the program opens takes their place (output to them fails).
void holdStandardStreams();
