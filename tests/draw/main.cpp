#include "glpanel.h"

#include <QApplication>
#include <QSurfaceFormat>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // A QApplication (not only a QGuiApplication): the render tests show a GLPanel widget.
    QSurfaceFormat::setDefaultFormat(GLPanel::requiredFormat());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
