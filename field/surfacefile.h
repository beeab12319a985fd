#pragma once
// The boundary surface as files other programs open: binary STL, binary PLY and VTK's XML
// PolyData (.vtp, with its arrays appended as raw binary), chosen by the name's extension.

#include "isosurface.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SurfaceFormat { Stl, Ply, Vtp };

// The format of a file name by its extension (any case), false for any other name.
bool surfaceFormatForName(const std::string& name, SurfaceFormat& out);

// The triangles with shared corners: each distinct position once with its normal, and three
// indices into them for every triangle.
struct IndexedSurface {
    std::vector<SurfaceVertex> points;
    std::vector<uint32_t> corners;
};
IndexedSurface indexSurface(const Isosurface& s);

std::string surfaceBytes(const Isosurface& s, SurfaceFormat format);

// Writes `s` to `path` in the format its extension names, replacing the file safely. False
// with a message naming the file.
bool writeSurfaceFile(const std::string& path, const Isosurface& s, std::string& error);
