#pragma once
// Opening a field file by its extension, as the Open command does.

#include "fieldstore.h"

#include <string>

enum class FileFormat { Vrd, Csv, Wzk, NecReport };

// By the lower-case extension: ".vrd", ".csv", ".wzk"; anything else is a NEC report.
FileFormat formatForName(const std::string& name);

// Empty for a field file; for an antenna model (.wzk) or a NEC-2 deck (.nec), which only a
// calculation turns into a field, the one-line refusal of a mode that loads field files.
std::string modelRefusal(const std::string& name);

// Loads `name` into `store`; an antenna model or deck is refused with modelRefusal(). On failure
// returns false with a one-line message that names the file and what is wrong, and the store is
// exactly as it was.
bool loadFieldFile(FieldStore& store, const std::string& name, std::string& error);
