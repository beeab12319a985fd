// The 2D profile plot: QPainter on the 2D bitmap over the layout of plotlayout.h.
#include "contour.h"
#include "grid.h"
#include "plotlayout.h"
#include "uitext.h"
#include "vrdraw.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QPolygon>

namespace {

// The returned functions hold fm by reference, so the QFontMetrics must outlive every use of them.
// The height ignores the text and is the font height for any string.
PlotTextMetrics metricsOf(const QFontMetrics& fm) {
    return {[&fm](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); },
            [&fm](const std::string&) { return fm.height(); }};
}

QColor qColor(ColorValue c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

QRect qRect(const PlotRect& r) {
    return QRect(r.left, r.top, r.width, r.height);
}

// Labels are placed by the top-left corner of their cell; QPainter wants the baseline.
void drawLabel(QPainter& p, const QFontMetrics& fm, const PlotLabel& l) {
    p.drawText(QPoint(l.x, l.y + fm.ascent()), QString::fromStdString(l.text));
}

// The linear labels follow scaleTop while curveY reads linTop of the scale state, so on an
// unnormalized linear scale a caller has to pass the same top in both for curve and labels to
// agree.
PlotFrameInput frameInput(const TVRDRAW& e, double low, double high, double scaleTop, bool alongY,
                          bool isH) {
    PlotFrameInput in;
    in.low = low;
    in.high = high;
    in.scaleTop = scaleTop;
    in.alongY = alongY;
    in.isH = isH;
    in.scale = e.scaleState();
    in.normalized = e.Normalized;
    in.unitText = e.UnitText.toStdString();
    in.uName = axisName(e.sceneAxis(0));
    in.vName = axisName(e.sceneAxis(1));
    return in;
}

// Clears `img` and draws frame, grid, labels and titles; stores the plot rectangle.
void paintFrame(TVRDRAW& e, QImage& img, double low, double high, double scaleTop, bool alongY,
                bool isH) {
    // If painting cannot start, the function leaves before PlotLeft to PlotHeight are stored, so
    // they keep their previous values.
    QPainter p(&img);
    if (!p.isActive())
        return;
    p.setFont(e.PlotFont);
    const QFontMetrics fm = p.fontMetrics();
    const PlotFrameLayout L = layoutPlotFrame(
        img.width(), img.height(), frameInput(e, low, high, scaleTop, alongY, isH), metricsOf(fm));
    // plotAlong builds the rectangle of its curve and position label from these four fields, so
    // they must be stored before the curve is laid out.
    e.PlotLeft = L.rect.left;
    e.PlotTop = L.rect.top;
    e.PlotWidth = L.rect.width;
    e.PlotHeight = L.rect.height;

    // The order of the three fills makes the border: black covers the outer rectangle, then white
    // covers the plot rectangle again and leaves a black rim 2 pixels wide.
    p.fillRect(img.rect(), Qt::white);
    p.fillRect(qRect(L.frameOuter), Qt::black);
    p.fillRect(qRect(L.rect), Qt::white);

    QPen grid(QColor(170, 170, 170));
    grid.setWidth(1);
    grid.setDashPattern({1.0, 1.0});
    p.setPen(grid);
    for (const PlotSegment& g : L.gridLines)
        p.drawLine(QPoint(g.from.x, g.from.y), QPoint(g.to.x, g.to.y));

    p.setPen(Qt::black);
    for (const PlotLabel& l : L.verticalLabels)
        drawLabel(p, fm, l);
    for (const PlotLabel& l : L.horizontalLabels)
        drawLabel(p, fm, l);
    drawLabel(p, fm, L.horizontalTitle);
    // The layout is const, hence the copy. The compared text must stay identical to the one
    // verticalTitle returns for the exposure scale, or the title is no longer translated.
    PlotLabel title = L.verticalTitle;
    if (title.text == "dB re 100% RL")
        title.text = uiText("ScaleTitles", "Exposure", "dB re 100% RL").toStdString();
    drawLabel(p, fm, title);
    if (L.maxLine) {
        // The line's words in the chosen language; its numbers and units as they are.
        PlotLabel line = *L.maxLine;
        QString text = QString::fromStdString(line.text);
        // Only the three letters of "Max" are exchanged; mid(3) keeps the rest, such as " E = 2
        // V/m = 126.0 dBuV/m".
        if (text.startsWith("Max"))
            text = uiText("Plot", "Max", "Max") + text.mid(3);
        text.replace("of the reference level",
                     uiText("Plot", "OfReference", "of the reference level"));
        line.text = text.toStdString();
        drawLabel(p, fm, line);
    }
    // Drawn after the grid so that it covers the dots, and before the curve, which plotAlong
    // paints over it.
    if (L.referenceLine) {
        p.setPen(QPen(QColor(200, 0, 0), kContourWidth));
        p.drawLine(QPoint(L.referenceLine->from.x, L.referenceLine->from.y),
                   QPoint(L.referenceLine->to.x, L.referenceLine->to.y));
    }
}

// Draws the frame first, which also settles the plot rectangle, and then the curve and its
// position label over it. A negative index gives the frame alone.
void plotAlong(TVRDRAW& e, QImage* target, std::span<const FieldPoint> plane, int32_t index,
               bool alongY, bool isH) {
    // This refresh draws to Canvas with the X axis ends, even when a target is given. The
    // paintFrame call below then repaints the chosen image with the axis of this curve.
    if (e.PlotAxesDirty)
        e.RefreshPlotFrame(isH);
    QImage* img = target ? target : e.Canvas;
    if (!img || img->isNull())
        return;
    const double low = alongY ? e.YStart : e.XStart;
    const double high = alongY ? e.YStop : e.XStop;
    paintFrame(e, *img, low, high, e.LinTop, alongY, isH);
    e.PlotAxesDirty = false;
    if (index < 0)
        return;

    // The painter inside paintFrame has ended by now; an image takes only one active painter at a
    // time, so the curve needs its own.
    QPainter p(img);
    if (!p.isActive())
        return;
    p.setFont(e.PlotFont);
    const QFontMetrics fm = p.fontMetrics();
    const PlotRect r{e.PlotLeft, e.PlotTop, e.PlotWidth, e.PlotHeight};
    const std::vector<PlotPoint> pts =
        curvePoints(e.scaleState(), r, plane, e.plane(), index, alongY);
    if (!pts.empty()) {
        QPolygon line(int(pts.size()));
        for (std::size_t k = 0; k < pts.size(); ++k)
            line.setPoint(int(k), pts[k].x, pts[k].y);
        // Curve points may lie up to kCurveOvershoot pixels outside the rectangle, so the clip
        // cuts the line at the frame. It is lifted again because the position label sits above the
        // rectangle.
        p.setClipRect(qRect(r));
        p.setPen(QPen(qColor(alongY ? e.XFColor : e.YFColor), 2, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.drawPolyline(line);
        p.setClipping(false);
    }
    // A curve along Y stands at a fixed X, so its index counts X positions and the coordinate
    // comes from the X axis; along X it is the other way round.
    const double at = alongY ? axisCoord(e.XStart, e.XStop, e.NX, index)
                             : axisCoord(e.YStart, e.YStop, e.NY, index);
    p.setPen(Qt::black);
    drawLabel(p, fm,
              positionLabel(r, alongY, at, metricsOf(fm), axisName(e.sceneAxis(0)),
                            axisName(e.sceneAxis(1))));
}

} // namespace

// The dirty flag is cleared even when there is no canvas to paint on.
void TVRDRAW::DrawPlotFrame(double low, double high, double scaleTop, bool alongY, bool isH) {
    if (Canvas && !Canvas->isNull())
        paintFrame(*this, *Canvas, low, high, scaleTop, alongY, isH);
    PlotAxesDirty = false;
}

// An exception leaves PlotAxesDirty set, because DrawPlotFrame clears it only after painting.
void TVRDRAW::RefreshPlotFrame(bool isH) {
    try {
        DrawPlotFrame(XStart, XStop, LinTop, false, isH);
    } catch (...) {
        // A frame that cannot be drawn now is drawn again with the next curve.
    }
}

void TVRDRAW::PlotAlongX(QImage* target, std::span<const FieldPoint> slice, int32_t iy, bool isH) {
    plotAlong(*this, target, slice, iy, false, isH);
}

void TVRDRAW::PlotAlongY(QImage* target, std::span<const FieldPoint> slice, int32_t ix, bool isH) {
    plotAlong(*this, target, slice, ix, true, isH);
}
