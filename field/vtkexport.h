#pragma once
// The loaded field as a VTK XML ImageData file (.vti), which ParaView and VisIt open: the grid,
// the magnitudes and complex components of E and H, and an exposure quotient when one is given.

#include "exposure.h"
#include "fieldstore.h"

#include <optional>
#include <string>

struct VtkExport {
    // A horizontal cut: the Z level written as one plane; none: the whole grid.
    std::optional<int32_t> zLevel;
    // The exposure quotient of every point (indexed as the sets' records), or none.
    const ExposureRule* quotient = nullptr;
};

// The names of the arrays, as ParaView lists them.
inline constexpr const char* kVtkQuotientName = "exposure_quotient";

// Writes the loaded E and H sets (both when both lie on one grid, else the current one) with
// SafeFile: XML header, then the arrays as appended raw little-endian Float64 with UInt64
// sizes. False with a one-line message naming the file.
bool writeVtkImageData(const FieldStore& store, const std::string& path, const VtkExport& what,
                       std::string& error);
