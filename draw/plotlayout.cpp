/*
 * Computes in whole pixels where the parts of a 2D profile plot go, and paints nothing.
 * layoutPlotFrame takes the rectangle from plotRect, the tick texts from verticalAxis and the
 * titles from the text helpers, and returns them in one structure. curvePoints walks one row or
 * column of a plane and has curveY turn each shown value into a pixel row. The caller must hand
 * the curve functions the same rectangle and a matching scale state, or the curve will not fit the
 * grid. No state is kept between calls; the scale mode selects linear, dB, exposure or, as the
 * remaining case, dBuV.
 */
#include "plotlayout.h"

#include "numfmt.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kPlotLeft = 50;

// A row as an int, pulled in to kCurveOvershoot beyond the rectangle; NaN counts as below.
int32_t clampRow(double y, const PlotRect& r) {
    // The bounds are doubles, so infinite or huge rows are limited before the conversion to int.
    // NaN needs its own test because std::clamp would hand it through. With top 20 and height 300
    // the rows stay within -9980 to 10320.
    const double lo = double(r.top) - kCurveOvershoot;
    const double hi = double(r.top) + r.height + kCurveOvershoot;
    if (std::isnan(y))
        return int32_t(hi);
    return int32_t(std::clamp(y, lo, hi));
}

bool isLinear(const ScaleState& s) {
    return s.mode == int32_t(ScaleKind::Linear);
}
bool isDb(const ScaleState& s) {
    return s.mode == int32_t(ScaleKind::Db);
}
bool isExposure(const ScaleState& s) {
    return s.mode == int32_t(ScaleKind::Exposure);
}

} // namespace

PlotRect plotRect(int32_t canvasWidth, int32_t canvasHeight, const PlotTextMetrics& m) {
    const int32_t h0 = m.height("0");
    PlotRect r;
    r.left = kPlotLeft;
    r.top = int32_t(1.5 * h0);
    // Dividing before multiplying cuts the size to a multiple of 10, so the ten cells are whole
    // pixels. A canvas 640 wide with a 33 pixel "Y(m) " leaves 557, which becomes 550 with cells
    // of 55. A canvas too small gives 0.
    r.width = std::max(0, (canvasWidth - kPlotLeft - m.width("Y(m) ")) / 10 * 10);
    r.height = std::max(0, (canvasHeight - r.top - int32_t(2.5 * h0)) / 10 * 10);
    return r;
}

VerticalAxis verticalAxis(const ScaleState& s, bool normalized, double scaleTop) {
    VerticalAxis a;
    if (isLinear(s) && normalized) {
        a.top = 1.0;
        a.step = 0.1;
        a.decimals = 2;
    } else if (isLinear(s)) {
        // A top of 0 (all magnitudes 0) gets an axis 0..1.
        const double range = scaleTop > 0 && std::isfinite(scaleTop) ? scaleTop : 1.0;
        // The decimal exponent of the top decides the decimals: 250 has e = 2 and prints 250, 225
        // and so on without any.
        const double e = std::floor(std::log10(range));
        a.step = range * 0.1;
        a.top = range;
        if (e > 1) {
            a.decimals = 0;
        } else if (e == 1) {
            a.decimals = 1;
        } else if (e == 0) {
            a.decimals = 2;
        } else {
            // Tops below 1 are shown as multiples of a power of ten. For 0.025, e is -2 and p is
            // 0.01, so the labels run 2.50, 2.25 and on down, and the multiplier is "*1.0e-02 ".
            const double p = std::pow(10.0, e);
            a.step = range / (p * 10);
            a.top = range / p;
            a.decimals = 2;
            a.multiplier = formatC("*%1.1e ", p);
        }
    } else if (isDb(s) || isExposure(s)) {
        // Ends of 0 and -40 give a step of 4 and labels from 0.0 to -40.0. On the exposure scale
        // the top can lie above 0.
        a.step = (s.ends.dbTop - s.ends.dbBottom) * 0.1;
        a.top = isExposure(s) ? s.ends.dbTop : 0;
        a.decimals = 1;
    } else {
        a.step = (s.ends.dbuvTop - s.ends.dbuvBottom) * 0.1;
        a.top = s.ends.dbuvTop;
        a.decimals = 1;
    }
    const bool centered = isLinear(s) && s.centered; // from -top to +top
    for (int t = 0; t <= 10; ++t) {
        // A centered axis spans twice its top, hence the double step: a top of 5 gives 5, 4, down
        // to -5. The last label of a plain linear axis is set to 0 outright, so rounding left over
        // from the subtraction cannot print as a negative zero.
        const double v = centered                 ? a.top - 2 * t * a.step
                         : isLinear(s) && t == 10 ? 0.0
                                                  : a.top - t * a.step;
        a.labels[std::size_t(t)] = formatC("%.*f", a.decimals, v);
    }
    return a;
}

// Adding up tick steps can leave a tiny remainder where the axis crosses 0; replacing it also
// drops its minus sign.
std::string horizontalLabel(double value) {
    if (std::fabs(value) < 0.00001)
        value = 0;
    return formatGeneral(roundTo(value, 6));
}

// The normalized test comes first, so a normalized linear scale gets the ratio title even when it
// is centered. The multiplier brings its own trailing space and is used only by the linear titles.
std::string verticalTitle(const ScaleState& s, bool normalized, bool isH,
                          const std::string& multiplier, const std::string& unitText) {
    if (isLinear(s) && normalized)
        return isH ? "H/(max H)" : "E/(max E)";
    if (isLinear(s) && s.centered) // a signed value in the unit its owner names
        return multiplier + unitText;
    if (isLinear(s))
        return multiplier + (isH ? "A/m" : "V/m");
    if (isDb(s))
        return isH ? "H/(max H) dB" : "E/(max E) dB";
    if (isExposure(s))
        return "dB re 100% RL";
    return unitText;
}

std::optional<std::string> maxLineText(const ScaleState& s, bool normalized, bool isH) {
    const double m = s.ends.dataMax;
    // Written as !(m > 0) so that NaN is turned away together with 0 and negative maxima, before
    // the logarithm.
    if ((isLinear(s) && !normalized) || !(m > 0) || !std::isfinite(m))
        return std::nullopt;
    if (isExposure(s))
        return "Max = " + formatPercent(m) + " % of the reference level";
    // The factor of a million converts to micro units: 1 V/m gives 120 dBuV/m.
    const double dbuv = 20.0 * std::log10(m * 1000000.0);
    return isH ? formatC("Max H = %.4g A/m = %.1f dBuA/m", m, dbuv)
               : formatC("Max E = %0.4g V/m = %.1f dBuV/m", m, dbuv);
}

PlotFrameLayout layoutPlotFrame(int32_t canvasWidth, int32_t canvasHeight, const PlotFrameInput& in,
                                const PlotTextMetrics& m) {
    PlotFrameLayout L;
    const PlotRect r = plotRect(canvasWidth, canvasHeight, m);
    L.rect = r;
    L.cellWidth = r.width / 10;
    L.cellHeight = r.height / 10;
    L.frameOuter = {r.left - 2, r.top - 2, r.width + 4, r.height + 4};
    const int32_t dx = L.cellWidth, dy = L.cellHeight;
    const int32_t h0 = m.height("0");

    // Only the nine inner lines are made, since the frame marks the edges. Both end pixels are
    // drawn, hence the - 1: a rectangle from 50 with width 550 ends at column 599.
    for (int32_t t = 1; t < 10; ++t)
        L.gridLines.push_back({{r.left, r.top + t * dy}, {r.left + r.width - 1, r.top + t * dy}});
    for (int32_t t = 1; t < 10; ++t)
        L.gridLines.push_back({{r.left + t * dx, r.top}, {r.left + t * dx, r.top + r.height - 1}});

    const VerticalAxis axis = verticalAxis(in.scale, in.normalized, in.scaleTop);
    for (int32_t t = 0; t <= 10; ++t) {
        const std::string& text = axis.labels[std::size_t(t)];
        // The top label hangs from the upper edge, the bottom one stands on the lower edge and the
        // others are centered on their grid line, so no label reaches past the rectangle
        // vertically.
        const int32_t o = t == 0 ? 0 : t == 10 ? h0 : h0 / 2;
        L.verticalLabels.push_back({text, r.left - m.width(text) - 5, r.top + t * dy - o});
    }

    const double sx = (in.high - in.low) * 0.1;
    for (int32_t t = 0; t <= 10; ++t) {
        const std::string text = horizontalLabel(in.low + t * sx);
        L.horizontalLabels.push_back(
            {text, r.left + t * dx - m.width(text) / 2, r.top + r.height + 3});
    }

    const std::string hTitle = (in.alongY ? in.vName : in.uName) + "(m)";
    const int32_t ht = m.height(hTitle);
    // This stands right of the rectangle, in the room plotRect reserved with the width of "Y(m) ".
    L.horizontalTitle = {hTitle, r.left + r.width + 3, r.top + r.height - ht};

    const std::string vTitle =
        verticalTitle(in.scale, in.normalized, in.isH, axis.multiplier, in.unitText);
    // A title too wide for the left margin starts at column 2 and runs on to the right above the
    // plot, instead of starting off the canvas.
    L.verticalTitle = {vTitle, std::max(2, r.left - 3 - m.width(vTitle)), r.top - 3 - ht};

    if (auto text = maxLineText(in.scale, in.normalized, in.isH))
        L.maxLine = PlotLabel{*text, r.left, canvasHeight - ht - 5};
    if (isExposure(in.scale)) {
        // 100 percent is 0 dB. With ends of 10 and -30 and a height of 400, the line lies 100 rows
        // below the top; outside the rectangle it is omitted.
        const int32_t y = curveY(in.scale, r, 100.0, false);
        if (y >= r.top && y <= r.top + r.height)
            L.referenceLine = PlotSegment{{r.left, y}, {r.left + r.width - 1, y}};
    }
    return L;
}

int32_t curveY(const ScaleState& s, const PlotRect& r, double v, bool alongY) {
    const double bottom = double(r.top) + r.height;
    const double below = bottom + kCurveOvershoot;
    if (isLinear(s)) {
        const double top = s.linTop > 0 && std::isfinite(s.linTop) ? s.linTop : 1.0;
        const double ky = r.height / top;
        // Maps -top .. top onto 0 .. top, so a value of 0 lands in the middle.
        if (s.centered)
            v = 0.5 * (v + top);
        const double up = alongY ? std::floor(v * ky + 0.5) : std::trunc(v * ky);
        return clampRow(bottom - up, r);
    }
    const ScaleEnds& e = s.ends;
    if (isExposure(s)) {
        const double width = e.dbTop - e.dbBottom;
        // A percentage of 0 or less gives minus infinity here and is sent below the frame.
        const double d = exposureDb(v);
        if (!std::isfinite(d) || !(width > 0))
            return clampRow(below, r);
        return clampRow(r.top - std::floor((d - e.dbTop) * (r.height / width) + 0.5), r);
    }
    const bool db = isDb(s);
    const double width = db ? e.dbTop - e.dbBottom : e.dbuvTop - e.dbuvBottom;
    if (!(v > 0) || !(e.dataMax > 0))
        return clampRow(below, r);
    if (!(width > 0)) // a scale of width 0: the maximum on top, anything else below
        return clampRow(v >= e.dataMax ? double(r.top) : below, r);
    // The maximum is level 0 in dB. In dBuV the top is rounded up, and dbuvFrac lowers the curve
    // by the difference: a maximum of 119.4 under a top of 120 gives -0.6, or 6 rows below the top
    // at 10 rows per dB.
    const double level = 20.0 * std::log10(v / e.dataMax) + (db ? 0.0 : e.dbuvFrac);
    return clampRow(r.top - std::floor(level * (r.height / width) + 0.5), r);
}

std::vector<PlotPoint> curvePoints(const ScaleState& s, const PlotRect& r,
                                   std::span<const FieldPoint> plane, int32_t nx, int32_t ny,
                                   int32_t index, bool alongY) {
    return curvePoints(s, r, plane, horizontalLayout(nx, ny), index, alongY);
}

std::vector<PlotPoint> curvePoints(const ScaleState& s, const PlotRect& r,
                                   std::span<const FieldPoint> plane, const PlaneLayout& layout,
                                   int32_t index, bool alongY) {
    std::vector<PlotPoint> pts;
    const int32_t n = alongY ? layout.rows : layout.cols;
    const int32_t lines = alongY ? layout.cols : layout.rows;
    if (index < 0 || index >= lines || n <= 0)
        return pts;
    // The fixed index is the column for a curve along Y and the row for one along X, while k runs
    // along the curve.
    auto element = [&](int32_t k) {
        return int64_t(alongY ? layout.offset(k, index) : layout.offset(index, k));
    };
    // One point has no spacing, and the division by n - 1 below would be by 0, so it becomes a
    // short horizontal mark.
    if (n == 1) {
        if (element(0) >= int64_t(plane.size()))
            return pts;
        const int32_t y =
            curveY(s, r, shownValue(s.valueRule, plane[std::size_t(element(0))]), alongY);
        pts.push_back({r.left, y});
        pts.push_back({r.left + kSinglePointMark, y});
        return pts;
    }
    const double px = double(r.width) / (n - 1);
    pts.reserve(std::size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        const int64_t i = element(k);
        // A plane shorter than its layout ends the curve here, keeping the points gathered so far
        // and never reading past the span.
        if (i >= int64_t(plane.size()))
            break;
        pts.push_back({int32_t(std::trunc(r.left + k * px)),
                       curveY(s, r, shownValue(s.valueRule, plane[std::size_t(i)]), alongY)});
    }
    return pts;
}

// The label names the axis that stays fixed, so a curve along Y shows uName. Its column comes from
// the width of a sample title plus 30, not from the rectangle.
PlotLabel positionLabel(const PlotRect& r, bool alongY, double coordinate, const PlotTextMetrics& m,
                        const std::string& uName, const std::string& vName) {
    return {formatC("%s = %.4f m", (alongY ? uName : vName).c_str(), coordinate),
            m.width("H/(max H)dB") + 30, r.top - m.height("H") - 3};
}
