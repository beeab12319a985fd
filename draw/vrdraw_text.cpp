// Text of the 3D view: glyph bytes of a text, the unit title of the value axis, "%1.4lg".
#include "vrdraw.h"

#include "uitext.h"

#include "geometry.h"
#include "numfmt.h"

#include <cmath>

// The return value sums cellIncX over the kept glyphs, so a byte that has no glyph adds neither an
// index nor any width. Taking the smaller of GlyphCount and the metrics' size keeps each index
// valid for GlyphMetrics.
double TVRDRAW::TextToGlyphs(const std::string& text, std::vector<uint8_t>& glyphs) const {
    glyphs.clear();
    double width = 0;
    const int count = std::min(GlyphCount, int(GlyphMetrics.size()));
    for (const char ch : text) {
        // Through unsigned char, a byte above 127 stays positive where char is signed.
        const int i = int(static_cast<unsigned char>(ch)) - FirstGlyph;
        if (i < 0 || i >= count)
            continue; // no glyph
        glyphs.push_back(uint8_t(i));
        width += GlyphMetrics[std::size_t(i)].cellIncX;
    }
    return width;
}

QString TVRDRAW::FormatG(double v) {
    return QString::fromStdString(formatC("%1.4g", v));
}

QString TVRDRAW::ScaleUnitText() const {
    if (ScaleMode == 1)
        return QStringLiteral("dB");
    if (ScaleMode == int32_t(ScaleKind::Exposure))
        // Drawn with the 3D font's Latin-1 glyphs: a language without them keeps the English.
        return uiText("ScaleTitles", "Exposure", "dB re 100% RL");
    if (ScaleMode != 0)
        return UnitText;
    if (Normalized) {
        if (DataMax != 0)
            return QStringLiteral("x %1 %2").arg(FormatG(DataMax), UnitText);
        return UnitText;
    }
    const double d = linDecade(LinTop);
    const std::string unit = UnitText.toStdString();
    if (d == 1)
        return UnitText;
    if (d >= 1 && d <= 10000)
        return QString::fromStdString(formatC("x %.0f %s", d, unit.c_str()));
    if (d > 10000)
        return QString::fromStdString(formatC("x %.0e %s", d, unit.c_str()));
    std::string g = formatGeneral(d);
    while (!g.empty() && g.back() == '0')
        g.pop_back();
    return QString::fromStdString("x" + g) + UnitText;
}
