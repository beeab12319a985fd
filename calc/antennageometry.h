#pragma once
// The wires of an antenna: for a NEC-2 deck as nec2c segments it (every geometry card, move,
// copy and reflection applied), for a .wzk model from its wire records. Toolkit-free.

#include <sys/resource.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

struct ANTDEF;

// One straight piece of wire from (x1, y1, z1) to (x2, y2, z2), in metres.
struct WireSegment {
    double x1, y1, z1, x2, y2, z2;
    double radius;
    int tag;    // the wire's tag number
    int number; // the segment's number (1-based, in the order nec2c lists them)
};

struct AntennaGeometry {
    std::vector<WireSegment> segments;
    int feedSegment = -1; // index into segments of the EX card's segment, -1 none
};

// Reads nec2c's "SEGMENTATION DATA" table (centre, length, orientation angles and radius of
// every segment; the ends are derived from them) and the segment of the first voltage source
// among the EX data cards nec2c echoes. False with a message when there is no table or a row
// of it cannot be read.
bool parseSegmentationTable(std::string_view nec2cOutput, AntennaGeometry& out, std::string& error);

// The part of `deck` that nec2c needs to segment it: every card up to and including GE, the EX
// cards after it, and EN. Nothing in it makes nec2c solve the structure.
std::string geometryDeck(std::string_view deck);

// The time nec2c has to segment a deck before it is killed, and the memory it may take.
inline constexpr int kGeometryTimeLimitMs = 10000;
inline constexpr rlim_t kGeometryMemoryBytes = rlim_t(2) << 30;

// The most segments a deck's GW, GA and GH cards may ask for together: beyond it nec2c grows
// by gigabytes before it could say anything, and no solve of it would fit in memory.
inline constexpr long long kMaxDeckSegments = 200000;
// "line N: GW asks for ... segments ..." for a deck beyond kMaxDeckSegments, else "".
std::string segmentCountProblem(std::string_view deck);

// Runs `nec2c` (no shell, in a scratch folder "vireo-geometry-<pid>-XXXXXX" of its own that is
// removed afterwards, killed with this process (SIGTERM or SIGKILL of it included), after
// kGeometryTimeLimitMs or when `cancel` turns true, and under kGeometryMemoryBytes) on the
// geometry part of the deck at `deckPath` and reads its segmentation table. False with a
// message naming the deck and the reason. The last deck read is kept: reading the same,
// unchanged file again gives the same wires without a second nec2c.
bool deckGeometry(const std::string& deckPath, AntennaGeometry& out, std::string& error,
                  const std::string& nec2c = "nec2c", const std::atomic<bool>* cancel = nullptr);

// The wires of the model record, one segment per wire record. A wire record begins with the
// coordinates of its two ends and its radius, as little-endian doubles (x1, y1, z1, x2, y2, z2,
// radius); records with a value that is not finite are left out. The model names no feed.
AntennaGeometry modelGeometry(const ANTDEF& rec);

// The box around every segment's ends; `empty` when there is no segment.
struct GeometryExtent {
    bool empty = true;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    double width() const { return xMax - xMin; }
    double depth() const { return yMax - yMin; }
    double height() const { return zMax - zMin; }
};
GeometryExtent geometryExtent(const AntennaGeometry& g);

// The free-space wavelength in metres at `mhz` (0 for a frequency that is not positive).
double wavelengthMetres(double mhz);
