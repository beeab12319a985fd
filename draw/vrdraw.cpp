/*
 * Keeps the engine's grid, colour table and scale settings. SetScaleRange() reads ScaleMode,
 * DbRange and DbFloor, so these are set before it, and scaleState() packs its results for the
 * mapping functions. GetColor() reads the table that MakeColorTable() fills.
 */
#include "vrdraw.h"

TVRDRAW* VRDraw = nullptr;

// Resets the program-wide ramp, not a copy of its own.
TVRDRAW::TVRDRAW() {
    ScaleColors = builtinScaleColors();
}

TVRDRAW::~TVRDRAW() {
    detachFromGL();
    ColorTable.clear();
    Canvas = nullptr;
}

void TVRDRAW::SetGrid(double xstart, double xstop, double ystart, double ystop, double zstart,
                      double zstop, int32_t nx, int32_t ny, int32_t nz) {
    XStart = xstart;
    XStop = xstop;
    YStart = ystart;
    YStop = ystop;
    ZStart = zstart;
    ZStop = zstop;
    NX = nx;
    NY = ny;
    NZ = nz;
}

// SetGrid() alone leaves Plane as it was, so a vertical layout lasts until it is replaced.
void TVRDRAW::SetPlane(const PlaneExtents& x, const PlaneLayout& layout) {
    SetGrid(x.uStart, x.uStop, x.vStart, x.vStop, x.wStart, x.wStop, x.nu, x.nv, x.nw);
    Plane = layout;
}

int TVRDRAW::sceneAxis(int i) const {
    const PlaneLayout p = plane();
    return i == 0 ? p.uAxis : i == 1 ? p.vAxis : cutAxisNumber(p.cut);
}

void TVRDRAW::MakeColorTable() {
    if (ColorCount <= 0)
        return;
    ColorTable = makeColorTable(ScaleColors);
    // The table starts with 100 entries: a ColorCount of 120 repeats the last colour 20 times, one
    // of 64 drops the top 36.
    ColorTable.resize(std::size_t(ColorCount), ColorTable.empty() ? 0 : ColorTable.back());
}

Rgb TVRDRAW::GetColor(int32_t index) const {
    if (ColorTable.empty())
        return {};
    const int32_t n = int32_t(ColorTable.size());
    const ColorValue c = ColorTable[std::size_t(clampColorIndex(index, n))];
    return {redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0};
}

void TVRDRAW::SetScaleRange(double min, double max) {
    // DbRange wins over DbFloor.
    const ScaleEnds e =
        computeScaleEnds(min, max, DbRange > 0 ? DbRange : dbFloorRange(min, max, DbFloor));
    DataMin = e.dataMin;
    DataMax = e.dataMax;
    DbBottom = e.dbBottom;
    DbTop = e.dbTop;
    DbuvBottom = e.dbuvBottom;
    DbuvTop = e.dbuvTop;
    DbuvFrac = e.dbuvFrac;
    // Replaces only the dB ends just stored.
    if (ScaleMode == int32_t(ScaleKind::Exposure))
        exposureScaleEnds(max, DbRange, DbTop, DbBottom);
}

ScaleState TVRDRAW::scaleState() const {
    ScaleState s;
    s.mode = ScaleMode;
    s.colorCount = ColorCount > 0 ? ColorCount : 100;
    s.linTop = LinTop;
    // The values must follow the field order of ScaleEnds.
    s.ends = ScaleEnds{DataMin, DataMax, DbBottom, DbTop, DbuvBottom, DbuvTop, DbuvFrac};
    s.clipBelow = DbRange > 0 || DbFloor > 0 || ScaleMode == int32_t(ScaleKind::Exposure);
    s.valueRule = ValueRule;
    s.centered = CenteredScale;
    return s;
}
