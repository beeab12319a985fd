#pragma once
// vireo --export-csv OUT.csv FILE [--field e|h] [--slice IX,IY,IZ] [--along x|y|plane]

#include <string>
#include <vector>

std::string exportCsvHelp();
// The arguments after --export-csv; the exit status (1 with a one-line reason on stderr).
int runExportCsv(const std::vector<std::string>& args);
