#include "glyphs.h"

#include <QFont>
#include <QFontInfo>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>

#include <GL/glu.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>

namespace {

// Outlines are taken at this pixel size (one em) and flattened there: Qt flattens curves to
// within half a unit, so 128 units per em keep the error below 0.4 % of an em.
constexpr double kEmPixels = 128.0;

// What the tessellator callbacks fill. With an edge-flag callback the GLU tessellator emits
// separate triangles only, so begin/end need no bookkeeping.
struct TessOutput {
    std::vector<float>* triangles = nullptr;
    std::deque<std::array<double, 3>> extra; // vertices made at crossings (stable addresses)
    bool failed = false;
};

void GLAPIENTRY tessBegin(GLenum, void*) {}
void GLAPIENTRY tessEnd(void*) {}
void GLAPIENTRY tessEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY tessVertex(void* vertex, void* user) {
    auto* out = static_cast<TessOutput*>(user);
    const double* v = static_cast<const double*>(vertex);
    out->triangles->push_back(float(v[0]));
    out->triangles->push_back(float(v[1]));
}
void GLAPIENTRY tessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** result, void* user) {
    auto* out = static_cast<TessOutput*>(user);
    out->extra.push_back({coords[0], coords[1], coords[2]});
    *result = out->extra.back().data();
}
void GLAPIENTRY tessError(GLenum, void* user) {
    static_cast<TessOutput*>(user)->failed = true;
}

template <class F> _GLUfuncptr cb(F* f) {
    return reinterpret_cast<_GLUfuncptr>(f);
}

// Closed outlines of a path in em units, y up, without repeated points.
std::vector<std::vector<float>> contoursOf(const QPainterPath& path) {
    std::vector<std::vector<float>> out;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        std::vector<float> c;
        for (const QPointF& p : poly) {
            const float x = float(p.x() / kEmPixels), y = float(-p.y() / kEmPixels);
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            const std::size_t n = c.size();
            if (n >= 2 && c[n - 2] == x && c[n - 1] == y)
                continue;
            c.push_back(x);
            c.push_back(y);
        }
        while (c.size() >= 4 && c[0] == c[c.size() - 2] && c[1] == c[c.size() - 1])
            c.resize(c.size() - 2);
        if (c.size() >= 6)
            out.push_back(std::move(c));
    }
    return out;
}

void tessellate(GlyphShape& g) {
    if (g.contours.empty())
        return;
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return;
    TessOutput out;
    out.triangles = &g.triangles;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, cb(&tessBegin));
    gluTessCallback(tess, GLU_TESS_END_DATA, cb(&tessEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, cb(&tessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, cb(&tessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, cb(&tessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, cb(&tessError));
    // TrueType and CFF outlines fill by the non-zero winding rule.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    std::deque<std::array<double, 3>> coords; // must live until the polygon ends
    gluTessBeginPolygon(tess, &out);
    for (const std::vector<float>& c : g.contours) {
        gluTessBeginContour(tess);
        for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
            coords.push_back({double(c[i]), double(c[i + 1]), 0.0});
            gluTessVertex(tess, coords.back().data(), coords.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (out.failed || g.triangles.size() % 6 != 0)
        g.triangles.clear(); // a broken outline draws its sides only
}

// The file of the upright, normal-weight face of `family` as fontconfig finds it; empty when
// there is none (or it is not a plausible font file).
QByteArray fontFileOf(const QString& family) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return {};
    FcChar8* file = nullptr;
    int index = 0;
    QByteArray data;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
        (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch || index == 0)) {
        std::ifstream in(reinterpret_cast<const char*>(file), std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
        if (size > 0 && size < (std::streamoff(64) << 20)) {
            data.resize(qsizetype(size));
            in.seekg(0);
            if (!in.read(data.data(), size))
                data.clear();
        }
    }
    FcPatternDestroy(match);
    return data;
}

// The font the outlines are taken from. Qt's FreeType faces are shared by every font engine of
// a file, and text drawn at subpixel positions leaves its offset in the face's transform, which
// the next outlines then carry: the glyphs would depend on what was painted before. A face of
// our own, made from the file's bytes, has no such history. Qt's shared face serves when the
// file cannot be found or is not the same face.
QRawFont outlineFont(const QFont& font) {
    const QRawFont shared = QRawFont::fromFont(font);
    if (!shared.isValid())
        return shared;
    const QByteArray data = fontFileOf(shared.familyName());
    if (data.isEmpty())
        return shared;
    QRawFont own(data, kEmPixels, QFont::PreferNoHinting);
    if (!own.isValid() || own.familyName() != shared.familyName() ||
        own.styleName() != shared.styleName() || own.unitsPerEm() != shared.unitsPerEm())
        return shared;
    return own;
}

} // namespace

GlyphSet buildGlyphSet(const QString& family, int first, int count) {
    GlyphSet set;
    if (count <= 0)
        return set;
    set.shapes.resize(std::size_t(count));
    set.metrics.resize(std::size_t(count));
    QFont font(family);
    font.setPixelSize(int(kEmPixels));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::NoSubpixelAntialias));
    const QRawFont raw = outlineFont(font);
    if (!raw.isValid())
        return set;
    // (QRawFont::familyName fails on platforms without a font database; QFontInfo does not.)
    set.resolvedFamily = QFontInfo(font).family();
    for (int i = 0; i < count; ++i) {
        const char16_t code = char16_t(first + i);
        const QList<quint32> idx = raw.glyphIndexesForString(QString(QChar(code)));
        if (idx.isEmpty())
            continue;
        GlyphShape& g = set.shapes[std::size_t(i)];
        GlyphMetricsFloat& m = set.metrics[std::size_t(i)];
        const QPainterPath path = raw.pathForGlyph(idx.front());
        const QList<QPointF> adv = raw.advancesForGlyphIndexes(idx);
        g.advance = adv.isEmpty() ? 0.0f : float(adv.front().x() / kEmPixels);
        if (!std::isfinite(g.advance))
            g.advance = 0;
        g.contours = contoursOf(path);
        tessellate(g);
        const QRectF box = path.boundingRect();
        if (!g.contours.empty() && box.isValid()) {
            m.blackBoxX = float(box.width() / kEmPixels);
            m.blackBoxY = float(box.height() / kEmPixels);
            m.originX = float(box.left() / kEmPixels);
            m.originY = float(-box.top() / kEmPixels);
        }
        m.cellIncX = g.advance;
        m.cellIncY = 0;
    }
    return set;
}
