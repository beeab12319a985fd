#pragma once
// The wires the view draws, read from an antenna's file: a .wzk model's wire records, or a
// NEC-2 deck as nec2c segments it. Plain functions: no widgets.

#include "antennageometry.h"
#include "wires.h"

#include <string>
#include <vector>

// The segments as the view's wires, the feed segment marked.
std::vector<WireLine> wireLines(const AntennaGeometry& g);

// Reads `path` (.wzk: a model; anything else: a deck) into `wires`. False with the reader's
// message, or one saying the file holds no wire; `wires` is then unchanged.
bool readAntennaWires(const std::string& path, std::vector<WireLine>& wires, std::string& error,
                      const std::string& nec2c = "nec2c");
