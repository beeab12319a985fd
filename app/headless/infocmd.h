#pragma once
// vireo --info FILE: the grid, points and extremes of a loaded file as JSON.

#include "fieldstore.h"

#include <string>
#include <vector>

std::string infoHelp();
// The arguments after --info; the exit status (1 with a one-line reason on stderr).
int runInfo(const std::vector<std::string>& args);

// The --info answer for a loaded store.
std::string infoJson(const std::string& file, const FieldStore& store);

// JSON text of a string and of a number (shortest round-trip form; null when not finite).
std::string jsonString(const std::string& s);
std::string jsonNumber(double v);
