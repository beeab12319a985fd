// The 2D profile plot. Placeholder bodies until the plot lands.
#include "vrdraw.h"

void TVRDRAW::DrawPlotFrame(double, double, double, bool, bool) {}
void TVRDRAW::RefreshPlotFrame(bool) {}
void TVRDRAW::PlotAlongX(QImage*, std::span<const FieldPoint>, int32_t, bool) {}
void TVRDRAW::PlotAlongY(QImage*, std::span<const FieldPoint>, int32_t, bool) {}
