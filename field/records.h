#pragma once
// Fixed-layout records shared by the store, the .vrd file and the importers.
// Little-endian, the same bytes in memory and on disk.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "the file layouts assume little-endian");

// One sample of one field at one grid point.
struct FieldPoint {
    double x = 0, y = 0, z = 0; // metres
    double ampX = 0, phaseX = 0;
    double ampY = 0, phaseY = 0;
    double ampZ = 0, phaseZ = 0;
    double magnitude = 0; // V/m (E) or A/m (H), scaled to the current transmitter power
};
static_assert(sizeof(FieldPoint) == 80);
static_assert(offsetof(FieldPoint, magnitude) == 72);
static_assert(std::is_aggregate_v<FieldPoint> && std::is_trivially_copyable_v<FieldPoint> &&
              std::is_trivially_destructible_v<FieldPoint>);

enum class FieldKind : int32_t { E = 0, H = 1, EH = 2 };

// A regular sampling grid: index i of an axis lies at start + (stop - start) * i / (count - 1).
struct GridSpec {
    int32_t fieldKind = 0; // 0 E, 1 H, 2 E and H
    double power = 0;      // W
    double xStart = 0, xStop = 0;
    int32_t nx = 0;
    double yStart = 0, yStop = 0;
    int32_t ny = 0;
    double zStart = 0, zStop = 0;
    int32_t nz = 0;

    // NX * NY * NZ; 0 when a count is not positive, INT64_MAX when the product does not fit
    // (three counts of 31 bits may need 93).
    int64_t pointTotal() const {
        if (nx <= 0 || ny <= 0 || nz <= 0)
            return 0;
        const int64_t plane = int64_t{nx} * ny; // below 2^62
        if (plane > INT64_MAX / nz)
            return INT64_MAX;
        return plane * nz;
    }
    // Same counts and same start and stop on every axis (kind and power are not compared).
    bool sameSampling(const GridSpec& o) const {
        return nx == o.nx && ny == o.ny && nz == o.nz && xStart == o.xStart && xStop == o.xStop &&
               yStart == o.yStart && yStop == o.yStop && zStart == o.zStart && zStop == o.zStop;
    }
};
static_assert(sizeof(GridSpec) == 88);
static_assert(offsetof(GridSpec, power) == 8 && offsetof(GridSpec, nx) == 32 &&
              offsetof(GridSpec, yStart) == 40 && offsetof(GridSpec, ny) == 56 &&
              offsetof(GridSpec, zStart) == 64 && offsetof(GridSpec, nz) == 80);

// Whether the amplitudes of a field are peak or rms values. NEC-2 gives peak amplitudes; every
// exposure level is rms (rms = peak / sqrt 2). A field that does not say is taken as rms: the
// reading that can only overstate an exposure quotient.
enum class AmplitudeConvention : uint8_t { NotStated = 0, Peak = 1, Rms = 2 };

// The 240-byte header of a .vrd file. Files written before the amplitude convention, the
// frequency and the values' power were recorded hold zeros there: "not stated".
struct VrdHeader {
    int32_t kind = 0; // 1 E only, 2 H only, 3 E and H on the same grid
    int32_t reserved0 = 0;
    GridSpec grid;
    double power = 0;
    uint8_t amplitude = 0; // AmplitudeConvention; any other value reads as not stated
    uint8_t reserved1[3] = {};
    int32_t pointCount = 0;
    double frequencyMHz = 0; // of the field; 0 not stated
    // The power at the antenna's feed (W) that the stored magnitudes stand for, where it is
    // not `power` (a NEC report's table is kept at 1.2 W radiated); 0: `power`.
    double valuesPower = 0;
    // The feed power (W) of the field as its source gave it (a NEC report's input power), where
    // it is not `power`; 0: `power`. The power an assessment takes by default.
    double sourcePower = 0;
    uint8_t reserved2[104] = {};
};
static_assert(sizeof(VrdHeader) == 240);
static_assert(offsetof(VrdHeader, grid) == 8 && offsetof(VrdHeader, power) == 96 &&
              offsetof(VrdHeader, amplitude) == 104 && offsetof(VrdHeader, pointCount) == 108 &&
              offsetof(VrdHeader, frequencyMHz) == 112 && offsetof(VrdHeader, valuesPower) == 120 &&
              offsetof(VrdHeader, sourcePower) == 128);
