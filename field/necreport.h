#pragma once
// The near-field table of a NEC-2 report (the printed output of the solver), in the classic
// layout with "- - -" headers and in nec2c's layout with dashed headers.

#include "fieldstore.h"
#include "textimport.h"

#include <string>
#include <string_view>

// Parses the electric table of a report, or the magnetic one when there is no electric table.
// Magnitudes are scaled from the report's radiated power to 1.2 W; `knownPower` stands in for
// a report without a power budget. On failure returns false with a one-line message that
// names `name`, the line and what is wrong.
bool parseNecReport(std::string_view text, const std::string& name, double knownPower,
                    ImportedSet& out, std::string& error);

// Reads and parses the report `name` and installs its set; the store is unchanged on failure.
bool importNecReport(FieldStore& store, const std::string& name, std::string& error);

// One table row, as the import reads it: fields 1 to 8 (9) split at runs of spaces, the
// amplitudes scaled by `scale`. False when the row is not one.
bool parseReportRow(std::string_view line, double scale, FieldPoint& out);
// The same by the row's fixed columns (nec2c's layout, the classic solver's, or any other of the
// same shape); false for a row that must go to parseReportRow. What it reads is exactly what
// parseReportRow reads.
bool parseFixedReportRow(std::string_view line, double scale, FieldPoint& out);

// True when one of the first ten lines carries the banner of a NEC report.
bool looksLikeNecReport(std::string_view text);
