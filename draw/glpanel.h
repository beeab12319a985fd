#pragma once
// The widget that hosts the 3D view.

#include <QOpenGLWidget>

class TVRDRAW;

class GLPanel : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit GLPanel(QWidget* parent = nullptr);
    TVRDRAW* engine = nullptr;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
};
