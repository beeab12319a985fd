#pragma once
// Field data as CSV for other programs: the profile along one grid line of a Z plane, or the
// whole plane. One header line, "," between fields, "." in numbers, every number in its
// shortest form that reads back to the same double.

#include "fieldstore.h"
#include "pointvalue.h"

#include <cstdint>
#include <string>

// X: the row through iy at level iz; Y: the column through ix at level iz; Z: the vertical line
// through ix and iy; Plane: the plane of `cut` (the level iz, or the vertical plane through iy
// or ix).
enum class CsvAlong { X, Y, Plane, Z };

struct CsvExport {
    bool isH = false;             // the set written
    CsvAlong along = CsvAlong::X; // X: the row through iy; Y: the column through ix
    int32_t ix = 0, iy = 0, iz = 0;
    double dataMax = 0;       // the maximum the profile's dB column refers to
    CutAxis cut = CutAxis::Z; // of CsvAlong::Plane
};

// The value of the magnitude column: the shown value of a rule (pointvalue.h), the magnitude
// without one; `name` heads the column in place of "|E|" when not empty.
struct CsvValue {
    const PointValueRule* rule = nullptr;
    std::string name;
};

// An empty text when the request fits the store, else the one-line reason (the set is not
// loaded, an index lies outside its grid).
std::string csvExportProblem(const FieldStore& store, const CsvExport& request);

// The CSV text of a request that csvExportProblem accepts.
//   profile: position (m),x (m),y (m),z (m),|E| (V/m),dB
//   plane:   x (m),y (m),z (m),|E| (V/m),Ex amplitude,Ex phase,Ey amplitude,... Ez phase
// The plane's points run row by row (see plane.h: X fastest, then Y of a level; X or Y fastest,
// then Z of a vertical plane). The position is the grid coordinate along the line; dB is 20
// log10(|E| / dataMax), "-inf" for a magnitude of 0 and empty when dataMax is not positive.
std::string csvExportText(const FieldStore& store, const CsvExport& request,
                          const CsvValue& value = {});

// Checks the request and writes the text to `path` through a safe save. False with a one-line
// reason; on failure an existing file is left as it was.
bool writeCsvExport(const FieldStore& store, const CsvExport& request, const std::string& path,
                    std::string& error, const CsvValue& value = {});

// The default slice of a grid: the middle of X and Y, Z level 0.
void defaultCsvSlice(const GridSpec& grid, CsvExport& request);
