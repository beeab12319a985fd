#pragma once
// vireo --export-frames DIR FILE --frames N [export-image options]: N pictures of the
// instantaneous field over one cycle, for a video made elsewhere.

#include <string>
#include <vector>

int runExportFrames(const std::vector<std::string>& args);
std::string exportFramesHelp();
