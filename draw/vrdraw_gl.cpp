// OpenGL half of the engine: context, viewport, 3D font, display lists and the frame.
// Placeholder bodies until the GL view lands.
#include "vrdraw.h"

bool TVRDRAW::InitGL(QOpenGLWidget* panel) {
    DC = panel;
    Distance = 4.0 / 3.0;
    Elevation = 65;
    Azimuth = 230;
    ColorCount = 100;
    MakeColorTable();
    return true;
}
void TVRDRAW::SetViewport(int width, int height) {
    ViewWidth = width;
    ViewHeight = height;
}
void TVRDRAW::InitFont() {
    FirstGlyph = 30;
    GlyphCount = 96;
    MakeFontLists();
    ListPattern = uint32_t(GlyphCount) + 1;
    ListSliceX = uint32_t(GlyphCount) + 5;
    ListSliceY = uint32_t(GlyphCount) + 6;
    ListCord = uint32_t(GlyphCount) + 8;
    ListWallX = uint32_t(GlyphCount) + 9;
    ListWallY = uint32_t(GlyphCount) + 10;
    ListColScale = uint32_t(GlyphCount) + 11;
    ListRefGrid = uint32_t(GlyphCount) + 12;
    ListArrows = uint32_t(GlyphCount) + 13;
    ListDigits = uint32_t(GlyphCount) + 14;
}
void TVRDRAW::MakeFontLists() {}
void TVRDRAW::BuildLists(std::span<const FieldPoint>, int32_t, int32_t iz, int32_t, bool) {
    ZSlice = iz;
}
void TVRDRAW::BuildCordBox() {}
void TVRDRAW::BuildDigits() {}
void TVRDRAW::BuildColScale() {}
void TVRDRAW::BuildSliceLineX(std::span<const FieldPoint>, int32_t, int32_t, bool) {}
void TVRDRAW::BuildSliceLineY(std::span<const FieldPoint>, int32_t, int32_t, bool) {}
void TVRDRAW::DrawScene(double, double, double) {}
void TVRDRAW::SetCamera(double, double, double, double, double) {}
