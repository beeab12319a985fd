#pragma once
// Comma-separated near-field tables: a heading with "X(m),Y(m),Z(m)" and the unit (V/m or
// AT/m), then three lines per point, one per field component, each with its amplitude and
// phase in fields 7 and 8.

#include "fieldstore.h"
#include "textimport.h"

#include <string>
#include <string_view>

// Parses a table: a near-field table as above, or one of the viewer's own CSV exports (a
// profile or a Z slice, see csvexport.h), read back as a set on its points. The set keeps the
// power of `currentGrid`. On failure returns false with a
// one-line message that names `name`, the line and what is wrong.
bool parseCsvTable(std::string_view text, const std::string& name, const GridSpec& currentGrid,
                   ImportedSet& out, std::string& error);

// Reads `name` and installs its set; a file that holds a NEC report goes to the report import.
// The store is unchanged on failure.
bool importCsvFile(FieldStore& store, const std::string& name, std::string& error);
