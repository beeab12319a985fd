#pragma once
// vireo --boundary FILE [FILE_H] [exposure options | --level VALUE --field e|h] [--out SURFACE]:
// the surface where the field reaches a level (the exposure quotient at 100 % of a standard's
// reference level, or |E| or |H| at a value), its extent as JSON and the surface as a file;
// exit status 0 when no point is over the level, 2 when there is a boundary, 1 on an error.

#include "isosurface.h"

#include <string>
#include <vector>

std::string boundaryHelp();
int runBoundary(const std::vector<std::string>& args);

// The extent as the JSON of --boundary ("extent", "box", "cylinder", ...), one object.
// `level`: the level as a text ("100 %"); `centreFrom`: "feed" or "grid centre".
std::string boundaryExtentJson(const Isosurface& s, const BoundaryExtent& x,
                               const std::string& level, const std::string& centreFrom);
