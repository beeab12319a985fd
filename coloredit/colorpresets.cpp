/*
 * Turns a preset into a ramp of eleven colours, unpacked from a table of RGB values, computed for
 * grey, or taken from the built-in scale.
 */
#include "colorpresets.h"

#include <cmath>
#include <cstdint>

namespace {

// Viridis and cividis at 0, 0.1, ..., 1 of their published definitions, as 0xRRGGBB.
constexpr std::array<uint32_t, 11> kViridis = {0x440154, 0x482475, 0x414487, 0x355F8D,
                                               0x2A788E, 0x21918C, 0x22A884, 0x44BF70,
                                               0x7AD151, 0xBDDF26, 0xFDE725};
constexpr std::array<uint32_t, 11> kCividis = {0x00224E, 0x083370, 0x35456C, 0x4F576C,
                                               0x666970, 0x7D7C78, 0x948E77, 0xAEA371,
                                               0xC8B866, 0xE5CF52, 0xFEE838};

ColorRamp fromRgb(const std::array<uint32_t, 11>& rgb) {
    ColorRamp r{};
    // Red sits in the top byte of the 24 bits: 0xFDE725 gives 0xFD, 0xE7 and 0x25.
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = makeColor((rgb[i] >> 16) & 0xFF, (rgb[i] >> 8) & 0xFF, rgb[i] & 0xFF);
    return r;
}

} // namespace

ColorRamp colorPreset(ColorPreset preset) {
    switch (preset) {
    case ColorPreset::Viridis:
        return fromRgb(kViridis);
    case ColorPreset::Cividis:
        return fromRgb(kCividis);
    case ColorPreset::Grey: {
        // From black to white in equal steps of lightness.
        ColorRamp r{};
        for (std::size_t i = 0; i < r.size(); ++i) {
            // Rounding to nearest makes the steps alternate between 26 and 25: i = 1 gives 25.5
            // and so 26, i = 2 gives 51, i = 10 ends exactly at 255.
            const auto v = uint32_t(std::lround(255.0 * double(i) / 10.0));
            r[i] = makeColor(v, v, v);
        }
        return r;
    }
    case ColorPreset::Default:
        break;
    }
    return builtinScaleColors();
}
