#pragma once
// The panel that shows the 2D plot's bitmap.

#include <QImage>
#include <QWidget>

class PlotImage : public QWidget {
    Q_OBJECT
public:
    explicit PlotImage(QWidget* parent = nullptr);
    QImage bitmap;

protected:
    void paintEvent(QPaintEvent*) override;
};
