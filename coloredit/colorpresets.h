#pragma once
// Ready-made colour ramps for the colour scale editor: perceptual ramps (viridis, cividis, a
// grey ramp) and the program's own default, each as the eleven colours of a ramp.

#include "scale.h"

#include <array>

enum class ColorPreset { Default, Viridis, Cividis, Grey };

inline constexpr std::array<ColorPreset, 4> kColorPresets = {
    ColorPreset::Default, ColorPreset::Viridis, ColorPreset::Cividis, ColorPreset::Grey};

// The ramp of a preset, from the bottom of the scale (index 0) to its top (index 10).
ColorRamp colorPreset(ColorPreset preset);
