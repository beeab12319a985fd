#pragma once
// Layout of the 2D profile plot: the plot rectangle, grid lines, tick labels, titles and the
// pixel positions of the curve. Plain functions over the text metrics of the canvas font; the
// engine paints what they return.

#include "plane.h"
#include "records.h"
#include "scale.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Text metrics of the canvas font: advance width and cell height (ascent + descent) in pixels.
struct PlotTextMetrics {
    std::function<int(const std::string&)> width;
    std::function<int(const std::string&)> height;
};

struct PlotRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

struct PlotPoint {
    int32_t x = 0, y = 0;
    bool operator==(const PlotPoint&) const = default;
};

// A text whose cell has its top-left corner at (x, y).
struct PlotLabel {
    std::string text;
    int32_t x = 0, y = 0;
};

struct PlotSegment {
    PlotPoint from, to; // both end pixels are drawn
};

// Top value, step between the horizontal grid lines, decimals of the labels and the multiplier
// text of the vertical axis.
struct VerticalAxis {
    double top = 1.0;
    double step = 0.1;
    int decimals = 2;       // labels are "%.<decimals>f"
    std::string multiplier; // "*1.0e-02 " when the labels count multiples of a power of ten
    std::array<std::string, 11> labels; // top (t = 0) to bottom (t = 10)
};

// Everything the frame reads besides the canvas size and the text metrics.
struct PlotFrameInput {
    double low = 0, high = 1; // horizontal axis ends, metres
    double scaleTop = 1.0;    // top of the linear scale (LinTop)
    bool alongY = false;      // horizontal title "Y(m)" instead of "X(m)"
    // The names of the plane's two axes (a vertical cut's: "X" or "Y", and "Z").
    std::string uName = "X", vName = "Y";
    bool isH = false; // H texts instead of E texts
    ScaleState scale;
    bool normalized = false;
    std::string unitText;
};

struct PlotFrameLayout {
    PlotRect rect;
    int32_t cellWidth = 0, cellHeight = 0;
    PlotRect frameOuter;                // the frame is 2 pixels wide, just outside rect
    std::vector<PlotSegment> gridLines; // dotted, 9 horizontal then 9 vertical
    std::vector<PlotLabel> verticalLabels;
    std::vector<PlotLabel> horizontalLabels;
    PlotLabel horizontalTitle;
    PlotLabel verticalTitle;
    std::optional<PlotLabel> maxLine;
    std::optional<PlotSegment> referenceLine; // the 100 % level of the exposure scale
};

// Plot rectangle of a canvas: left 50, top trunc(1.5 h0), width and height whole multiples of
// 10 (never negative).
PlotRect plotRect(int32_t canvasWidth, int32_t canvasHeight, const PlotTextMetrics& m);

VerticalAxis verticalAxis(const ScaleState& s, bool normalized, double scaleTop);

// Tick label of the horizontal axis: below 1e-5 in size prints 0, else rounded to 6 decimals
// in the general number format.
std::string horizontalLabel(double value);

std::string verticalTitle(const ScaleState& s, bool normalized, bool isH,
                          const std::string& multiplier, const std::string& unitText);

// "Max E = ... V/m = ... dBuV/m" when the scale shows it and the maximum is positive.
std::optional<std::string> maxLineText(const ScaleState& s, bool normalized, bool isH);

PlotFrameLayout layoutPlotFrame(int32_t canvasWidth, int32_t canvasHeight, const PlotFrameInput& in,
                                const PlotTextMetrics& m);

// Pixels a curve point may lie beyond the frame; values further out are pulled in to this
// distance (a 0 magnitude on a logarithmic scale lands there, below the bottom).
constexpr int32_t kCurveOvershoot = 10000;

// Pixel row of magnitude v in the plot rectangle. The linear scale of the curve along X
// truncates, the one along Y rounds. LinTop 0 counts as a scale 0..1.
int32_t curveY(const ScaleState& s, const PlotRect& r, double v, bool alongY);

// The polyline of the curve along X at Y index `index` (alongY false) or along Y at X index
// `index` over the NX x NY records of `plane`. Empty for a negative index or an index off the
// grid; stops at the end of `plane`. A line of one point is a short mark at the left edge.
std::vector<PlotPoint> curvePoints(const ScaleState& s, const PlotRect& r,
                                   std::span<const FieldPoint> plane, int32_t nx, int32_t ny,
                                   int32_t index, bool alongY);
// The same over a plane laid out as `layout` says (its cols and rows in place of nx and ny).
std::vector<PlotPoint> curvePoints(const ScaleState& s, const PlotRect& r,
                                   std::span<const FieldPoint> plane, const PlaneLayout& layout,
                                   int32_t index, bool alongY);

// Length in pixels of the mark drawn for a line of one grid point.
constexpr int32_t kSinglePointMark = 8;

// "X = 0.1234 m" (curve along Y, at X `coordinate`) or "Y = ..." on the title row.
PlotLabel positionLabel(const PlotRect& r, bool alongY, double coordinate, const PlotTextMetrics& m,
                        const std::string& uName = "X", const std::string& vName = "Y");
