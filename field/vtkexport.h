#pragma once
// The loaded field as a VTK XML ImageData file (.vti), which ParaView and VisIt open: the grid,
// the magnitudes and complex components of E and H, and an exposure quotient when one is given.

#include "exposure.h"
#include "fieldstore.h"
#include "plane.h"

#include <optional>
#include <string>

struct VtkExport {
    // A cut written as one plane (a Z level, an X–Z plane through a Y index, a Y–Z plane
    // through an X index) at `index` along the cut's axis; none: the whole grid.
    std::optional<CutAxis> cut;
    int32_t index = 0;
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
