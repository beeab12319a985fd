/*
 * Paints the stored image unscaled over a white background, leaving plain white while there is
 * none.
 */
#include "plotimage.h"

#include <QPainter>

PlotImage::PlotImage(QWidget* parent) : QWidget(parent) {
    // This attribute tells Qt to skip erasing the background, so paintEvent must cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!bitmap.isNull())
        p.drawImage(0, 0, bitmap);
}
