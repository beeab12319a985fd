#pragma once
// vireo --calculate MODEL RESULT.vrd --x START,STOP,STEPS --y ... --z ... [--field e|h|eh]
//       [--power W]: the calculation of the setup dialog without a window.

#include <string>
#include <vector>

std::string calculateHelp();
// The arguments after --calculate; the exit status (1 with a one-line reason on stderr).
int runCalculate(const std::vector<std::string>& args);
