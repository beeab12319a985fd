#pragma once
// Opening a field file by its extension, as the Open command does.

#include "fieldstore.h"

#include <string>

enum class FileFormat { Vrd, Csv, Wzk, NecReport };

// By the lower-case extension: ".vrd", ".csv", ".wzk"; anything else is a NEC report.
FileFormat formatForName(const std::string& name);

// Loads `name` into `store`. On failure returns false with a one-line message that names the
// file and what is wrong, and the store is exactly as it was.
bool loadFieldFile(FieldStore& store, const std::string& name, std::string& error);
