#include "scale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

constexpr int kRed[11] = {0, 0, 0, 0, 0, 220, 255, 255, 255, 255, 255};
constexpr int kGreen[11] = {0, 155, 220, 255, 255, 255, 255, 150, 0, 0, 150};
constexpr int kBlue[11] = {255, 255, 255, 220, 0, 0, 0, 0, 0, 200, 255};

// floor(x + 0.5) limited to an int range, so no conversion overflows.
int32_t roundIndex(double x) {
    const double r = std::floor(x + 0.5);
    return int32_t(std::clamp(r, -1e6, 1e6));
}

// Colour index and height of a logarithmic position p (0 at the top, -1 at the bottom).
ScalePlace logPlace(const ScaleState& s, double p) {
    if (s.clipBelow && p < -1)
        p = -1;
    const int32_t n = s.colorCount;
    const int32_t idx = std::min(n - 1, n - roundIndex(std::fabs(p) * n));
    return {idx, p + 0.5, p + 1.0};
}

// p of a logarithmic scale: dB below the maximum (minus an offset) over the signed width.
double logPosition(double dataMax, double v, double offset, double width) {
    if (!(v > 0) || !(dataMax > 0))
        return -1.0;
    const double below = 20.0 * std::log10(dataMax / v) - offset;
    if (width == 0 || !std::isfinite(below))
        return v >= dataMax ? 0.0 : -1.0;
    const double p = below / width;
    return std::isfinite(p) ? p : -1.0;
}

} // namespace

ColorRamp ScaleColors = builtinScaleColors();

ColorRamp builtinScaleColors() {
    ColorRamp r{};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = makeColor(uint32_t(kRed[i]), uint32_t(kGreen[i]), uint32_t(kBlue[i]));
    return r;
}

std::vector<ColorValue> makeColorTable(const ColorRamp& ramp) {
    std::vector<ColorValue> t(100);
    for (int j = 0; j < 10; ++j) {
        const ColorValue a = ramp[std::size_t(j)], b = ramp[std::size_t(j + 1)];
        for (int k = 0; k < 10; ++k) {
            auto ch = [k](int ca, int cb) {
                return uint32_t(ca + int(std::trunc(k * ((cb - ca) / 10.0)))) & 0xFF;
            };
            t[std::size_t(10 * j + k)] = makeColor(
                ch(redOf(a), redOf(b)), ch(greenOf(a), greenOf(b)), ch(blueOf(a), blueOf(b)));
        }
    }
    return t;
}

namespace {

// The dBuV ends for a maximum `max` (> 0) whose dB scale spans `span` down to e.dbBottom: the
// top is the maximum's dBuV rounded up; the bottom steps down from the top + e.dbBottom in
// whole dB until it lies at or below the maximum's dBuV less the span.
void setDbuvEnds(ScaleEnds& e, double max, double span) {
    const double u = 20.0 * std::log10(max * 1000000.0);
    double b = std::ceil(u) + e.dbBottom;
    while (u - span < b)
        b -= 1;
    e.dbuvFrac = u - std::ceil(u);
    e.dbuvTop = std::ceil(u);
    e.dbuvBottom = std::floor(b);
}

} // namespace

ScaleEnds computeScaleEnds(double min, double max, double fixedDbRange) {
    ScaleEnds e;
    e.dataMin = min;
    e.dataMax = max;
    if (fixedDbRange > 0 && std::isfinite(fixedDbRange) && max > 0 && std::isfinite(max)) {
        // The rule below with a span of exactly fixedDbRange.
        e.dbTop = 0;
        e.dbBottom = -fixedDbRange;
        setDbuvEnds(e, max, fixedDbRange);
        return e;
    }
    if (min == 0 || !(min > 0) || !(max > 0)) {
        e.dbTop = 0;
        e.dbBottom = -40;
        e.dbuvTop = 20;
        e.dbuvBottom = 0;
        e.dbuvFrac = 0;
        return e;
    }
    e.dbTop = 0;
    const double d = 20.0 * std::log10(max / min);
    e.dbBottom = -std::ceil(d * 0.1) * 10.0;
    if (e.dbBottom == 0)
        e.dbBottom = 0; // no negative zero
    setDbuvEnds(e, max, d);
    return e;
}

double dbFloorRange(double min, double max, double floor) {
    if (!(floor > 0) || !std::isfinite(floor) || !(max > 0) || !std::isfinite(max))
        return 0;
    if (!(min > 0))
        return floor;
    return 20.0 * std::log10(max / min) > floor ? floor : 0.0;
}

double NiceTop(double max) {
    if (!(max > 0) || !std::isfinite(max))
        return max;
    const double b = std::pow(10.0, std::floor(std::log10(max)));
    const double c = max / b;
    double d = std::ceil(c);
    if (d - c > 0.5 && c / d < 0.8)
        d -= 0.5;
    return b * d;
}

ScalePlace placeMagnitude(const ScaleState& s, double v) {
    const int32_t n = s.colorCount;
    switch (ScaleKind(s.mode)) {
    case ScaleKind::Linear: {
        double t = s.ends.dataMax != 0 ? s.linTop : 1.0;
        if (t == 0 || !std::isfinite(t))
            t = 1.0;
        double f = v / t;
        if (std::isnan(f))
            f = 0;
        if (s.centered) // a difference beyond the ends (an undefined one: infinite) sits at them
            f = std::clamp(0.5 * (f + 1), 0.0, 1.0);
        f = std::clamp(f, -1e6, 1e6); // overflow stays on its side of the scale, finite
        return {std::min(n - 1, roundIndex(n * f)), f - 0.5, f};
    }
    case ScaleKind::Db:
        return logPlace(s, logPosition(s.ends.dataMax, v, 0, s.ends.dbBottom));
    case ScaleKind::Exposure: {
        const double width = s.ends.dbTop - s.ends.dbBottom;
        const double d = exposureDb(v);
        double p = width > 0 && std::isfinite(d) ? (d - s.ends.dbTop) / width : -1.0;
        p = std::clamp(std::isfinite(p) ? p : -1.0, -1.0, 0.0);
        ScaleState t = s;
        t.clipBelow = true;
        return logPlace(t, p);
    }
    default:
        return logPlace(
            s, logPosition(s.ends.dataMax, v, s.ends.dbuvFrac, s.ends.dbuvBottom - s.ends.dbuvTop));
    }
}

int32_t flatColorIndex(const ScaleState& s, double v) {
    ScaleState t = s;
    if (s.mode != 0 && s.mode != int32_t(ScaleKind::Exposure))
        t.mode = int32_t(ScaleKind::Db);
    return placeMagnitude(t, v).colorIndex;
}

int32_t clampColorIndex(int32_t index, int32_t count) {
    return std::min(count - 1, std::max(1, index));
}

double exposureDb(double percent) {
    if (!(percent > 0))
        return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(percent / 100.0);
}

void exposureScaleEnds(double maxPercent, double range, double& top, double& bottom) {
    const double d = exposureDb(maxPercent);
    top = std::isfinite(d) ? std::max(0.0, std::ceil(d / 10.0) * 10.0) : 0.0;
    if (top == 0)
        top = 0; // no negative zero
    top = std::min(top, 1000.0);
    bottom = top - (range > 0 && std::isfinite(range) ? range : 40.0);
    bottom = std::min(bottom, -10.0); // 100 % is never on the bottom edge
}

namespace {

struct RampStop {
    double at; // 0 .. 1 along one side of the break
    uint32_t r, g, b;
};

ColorValue rampColor(std::span<const RampStop> stops, double t) {
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
    std::size_t i = 1;
    while (i + 1 < stops.size() && stops[i].at < t)
        ++i;
    const RampStop& a = stops[i - 1];
    const RampStop& b = stops[i];
    const double f = b.at > a.at ? (t - a.at) / (b.at - a.at) : 1.0;
    auto mix = [f](uint32_t x, uint32_t y) {
        return uint32_t(std::lround(double(x) + f * (double(y) - double(x))));
    };
    return makeColor(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
}

// Within: no orange or red in it, so that nothing within reads as over.
constexpr RampStop kWithin[] = {{0, 0, 90, 40}, {0.55, 40, 190, 0}, {1, 235, 225, 0}};
// Over: from orange at the break, no yellow or green in it.
constexpr RampStop kOver[] = {{0, 255, 140, 0}, {0.5, 225, 0, 0}, {1, 220, 0, 220}};

} // namespace

ColorValue exposureColor(double db, double bottom, double top) {
    if (std::isfinite(db) && db > 0) {
        return rampColor(kOver, top > 0 ? db / top : 1.0);
    }
    return rampColor(kWithin, bottom < 0 && std::isfinite(db) ? (db - bottom) / -bottom : 0.0);
}
