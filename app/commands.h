#pragma once
// Command-line modes that need no window: --info, --convert, --export-image, --help, --version.

#include "fieldstore.h"

#include <optional>
#include <string>

// Runs a headless mode when argv asks for one and returns its exit status; otherwise nothing
// (the viewer starts with the positional arguments).
std::optional<int> runHeadlessCommand(int argc, char** argv);

// The --info answer for a loaded store.
std::string infoJson(const std::string& file, const FieldStore& store);

// JSON text of a string and of a number (shortest round-trip form; null when not finite).
std::string jsonString(const std::string& s);
std::string jsonNumber(double v);
