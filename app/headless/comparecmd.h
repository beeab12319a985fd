#pragma once
// vireo --compare A B [--field e|h]: the difference of one field of two files on the same grid,
// as JSON: the largest and the RMS difference in dB, where the largest lies, and the shares of
// points within 0.5, 1 and 3 dB; points where either file has a zero are counted as undefined
// and left out.

#include "fieldstore.h"

#include <string>
#include <vector>

std::string compareHelp();
// The arguments after --compare; the exit status (1 with a one-line reason on stderr).
int runCompare(const std::vector<std::string>& args);

// The answer for two sets on the same grid.
std::string compareJson(const std::string& fileA, const std::string& fileB, const FieldSet& a,
                        const FieldSet& b, bool isH);
