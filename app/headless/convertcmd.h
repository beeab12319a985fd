#pragma once
// vireo --convert IN OUT.vrd: a file loaded as File > Open would, saved as .vrd.

#include <string>
#include <vector>

std::string convertHelp();
// The arguments after --convert; the exit status (1 with a one-line reason on stderr).
int runConvert(const std::vector<std::string>& args);
