// The colour scale editor: its picture pixel by pixel, and the dialog driven with real mouse
// events.
#include "colorpresets.h"
#include "setcolorform.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

ColorValue at(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return makeColor(uint32_t(qRed(p)), uint32_t(qGreen(p)), uint32_t(qBlue(p)));
}

// Channel k of the gradient step i between two colours.
ColorValue step(ColorValue lo, ColorValue hi, int i) {
    uint32_t c[3];
    for (int k = 0; k < 3; ++k) {
        const int a = int((lo >> (8 * k)) & 0xFF), b = int((hi >> (8 * k)) & 0xFF);
        c[k] = uint32_t(a + int(std::trunc(i * (b - a) / 30.0)));
    }
    return makeColor(c[0], c[1], c[2]);
}

// A shown editor over the built-in ramp and `back`.
std::unique_ptr<TSetColorForm> shownEditor(ColorValue back = 0xFFFFFF) {
    EditColors = builtinScaleColors();
    EditBack = back;
    auto d = std::make_unique<TSetColorForm>();
    d->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
}

// Moves the mouse over a widget. The move is delivered at once: a move of the real cursor
// reaches the widget later, after the test has looked, on a busy display server.
void hover(QWidget* w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void clickPicture(TSetColorForm& d, QPoint p) {
    hover(d.Image1, p);
    QTest::mouseClick(d.Image1, Qt::LeftButton, {}, p);
}

// Drags a slider's thumb by dy pixels with the mouse.
void dragThumb(QSlider* s, int dy) {
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.upsideDown = !s->invertedAppearance();
    opt.tickPosition = s->tickPosition();
    opt.tickInterval = s->tickInterval();
    opt.subControls = QStyle::SC_All;
    const QPoint c =
        s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();
    QTest::mousePress(s, Qt::LeftButton, {}, c);
    for (int k = 1; k <= 4; ++k)
        QTest::mouseMove(s, c + QPoint(0, dy * k / 4));
    QTest::mouseRelease(s, Qt::LeftButton, {}, c + QPoint(0, dy));
}

} // namespace

TEST(RampPicture, PixelsAtExactPlaces) {
    const ColorRamp r = builtinScaleColors();
    const ColorValue back = 0x808080, black = 0;
    QImage img(114, 331, QImage::Format_RGB32);
    drawRampPicture(img, r, back, -1, QFont("DejaVu Sans"));
    struct Px {
        int x, y;
        ColorValue want;
    };
    const Px cases[] = {
        {0, 0, black},
        {113, 330, black},
        {113, 0, black},
        {1, 1, back}, // frame
        {10, 315, r[0]},
        {24, 315, r[0]},
        {25, 315, black},
        {39, 315, black}, // level 0
        {9, 315, back},
        {28, 300, back},
        {25, 300, back}, //
        {40, 309, black},
        {59, 320, black},
        {41, 310, r[0]},
        {58, 319, r[0]}, // swatch 0
        {60, 315, back},
        {40, 308, back},
        {40, 321, back}, //
        {17, 300, step(r[0], r[1], 15)},
        {10, 286, step(r[0], r[1], 29)}, // gradient
        {10, 285, r[1]},
        {30, 285, black},
        {50, 285, r[1]}, // level 1
        {12, 16, step(r[9], r[10], 29)},
        {12, 15, back}, // its top
        {20, 15, black},
        {39, 15, black},
        {19, 15, back}, // top line
        {40, 9, black},
        {59, 20, black},
        {45, 15, r[10]},
        {45, 8, back},   // swatch 10
        {50, 300, back}, // between
    };
    for (const Px& c : cases)
        EXPECT_EQ(at(img, c.x, c.y), c.want) << c.x << "," << c.y;

    // A selected swatch is drawn larger: 3 from (38, 213) to (61, 236), 10 from (39, 3).
    drawRampPicture(img, r, back, 3, QFont("DejaVu Sans"));
    for (const Px& c :
         {Px{38, 213, black}, Px{61, 236, black}, Px{39, 214, r[3]}, Px{60, 235, r[3]},
          Px{62, 225, back}, Px{37, 220, back}, Px{40, 219, r[3]}, Px{41, 250, r[2]}})
        EXPECT_EQ(at(img, c.x, c.y), c.want) << c.x << "," << c.y;
    drawRampPicture(img, r, back, 10, QFont("DejaVu Sans"));
    for (const Px& c : {Px{39, 3, black}, Px{61, 26, black}, Px{40, 4, r[10]}, Px{62, 10, back},
                        Px{38, 10, back}})
        EXPECT_EQ(at(img, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(SetColorForm, ControlsAsDesigned) {
    auto d = shownEditor(0x102030);
    EXPECT_EQ(d->windowTitle(), "Colors of scale");
    EXPECT_EQ(d->size(), QSize(247, 400)); // the designed size and the presets' row
    EXPECT_EQ(d->Image1->geometry(), QRect(0, 0, 114, 331));
    EXPECT_EQ(d->DefBtn->geometry(), QRect(7, 344, 84, 21));
    EXPECT_EQ(d->ResBtn->geometry(), QRect(99, 344, 71, 21));
    EXPECT_EQ(d->OKBtn->geometry(), QRect(180, 344, 56, 21));
    EXPECT_EQ(d->DefBtn->text(), "Default");
    EXPECT_EQ(d->TBPan->geometry(), QRect(120, 2, 125, 331));
    EXPECT_EQ(d->TBPB->geometry(), QRect(0, 0, 125, 47));
    const int lefts[3] = {1, 41, 82};
    const int values[3] = {0x30, 0x20, 0x10}; // red, green, blue of 0x102030
    for (int k = 0; k < 3; ++k) {
        TTrackBarM* s = d->slider(k);
        EXPECT_EQ(s->geometry(), QRect(lefts[k], 45, 41, 294));
        EXPECT_EQ(s->orientation(), Qt::Vertical);
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 255);
        EXPECT_EQ(s->tickInterval(), 10);
        EXPECT_EQ(s->tickPosition(), QSlider::TicksBothSides);
        EXPECT_EQ(s->value(), 255 - values[k]);
    }
    EXPECT_EQ(SelIndex, -1);
    EXPECT_EQ(TitleText, "Background");
    EXPECT_EQ(ResetColor, 0x102030u);
    EXPECT_EQ(PickRect, (TRect{40, 5, 60, 325}));
    EXPECT_EQ(at(d->Image1->bitmap, 1, 1), 0x102030u);

    // The paint box: a red, a lime and a blue box above the sliders, black borders.
    const QImage box = d->TBPB->grab().toImage();
    EXPECT_EQ(at(box, 1, 20), 0u);
    EXPECT_EQ(at(box, 41, 41), 0u);
    EXPECT_EQ(at(box, 3, 22), 0x0000FFu);
    EXPECT_EQ(at(box, 43, 22), 0x00FF00u);
    EXPECT_EQ(at(box, 84, 22), 0xFF0000u);
    EXPECT_EQ(at(box, 3, 44), at(box, 3, 18)); // the panel's colour around them
}

TEST(SetColorForm, ClickOnSwatchThreeAndReset) {
    auto d = shownEditor();
    const ColorValue c3 = EditColors[3];
    hover(d->Image1, QPoint(50, 225));
    EXPECT_EQ(d->Image1->cursor().shape(), Qt::PointingHandCursor);
    clickPicture(*d, QPoint(50, 225));
    EXPECT_EQ(SelIndex, 3);
    EXPECT_EQ(TitleText, "Scale = 0.3");
    EXPECT_EQ(ResetColor, c3);
    EXPECT_EQ(d->RTB->value(), 255 - redOf(c3));
    EXPECT_EQ(d->GTB->value(), 255 - greenOf(c3));
    EXPECT_EQ(d->BTB->value(), 255 - blueOf(c3));
    EXPECT_EQ(at(d->Image1->bitmap, 38, 213), 0u); // drawn large

    // Dragging a slider up raises that channel of the selected colour only.
    const int before = d->RTB->value();
    dragThumb(d->RTB, -40);
    ASSERT_LT(d->RTB->value(), before);
    EXPECT_EQ(redOf(EditColors[3]), 255 - d->RTB->value());
    EXPECT_EQ(greenOf(EditColors[3]), greenOf(c3));
    EXPECT_EQ(at(d->Image1->bitmap, 45, 225), EditColors[3]);
    EXPECT_EQ(EditBack, 0xFFFFFFu);

    QTest::mouseClick(d->ResBtn, Qt::LeftButton);
    EXPECT_EQ(EditColors[3], c3);
    EXPECT_EQ(d->RTB->value(), 255 - redOf(c3));
    EXPECT_EQ(SelIndex, 3);

    // Outside the swatch column nothing happens.
    hover(d->Image1, QPoint(20, 100));
    EXPECT_EQ(d->Image1->cursor().shape(), Qt::ArrowCursor);
    clickPicture(*d, QPoint(20, 100));
    clickPicture(*d, QPoint(60, 225)); // the column's edge is outside too
    EXPECT_EQ(SelIndex, 3);
    EXPECT_EQ(TitleText, "Scale = 0.3");

    // Between swatches: the background.
    clickPicture(*d, QPoint(50, 300));
    EXPECT_EQ(SelIndex, -1);
    EXPECT_EQ(TitleText, "Background");
    EXPECT_EQ(d->RTB->value(), 0);
}

TEST(SetColorForm, SlidersEditTheBackgroundAndDefaultRestores) {
    auto d = shownEditor();
    dragThumb(d->GTB, 60);
    ASSERT_GT(d->GTB->value(), 0);
    const ColorValue back = makeColor(255, uint32_t(255 - d->GTB->value()), 255);
    EXPECT_EQ(EditBack, back);
    EXPECT_EQ(at(d->Image1->bitmap, 1, 1), back);
    EXPECT_EQ(at(d->Image1->bitmap, 50, 300), back);
    EXPECT_EQ(EditColors, builtinScaleColors());

    clickPicture(*d, QPoint(50, 105)); // swatch 7
    EXPECT_EQ(SelIndex, 7);
    dragThumb(d->BTB, -50);
    EXPECT_GT(blueOf(EditColors[7]), blueOf(builtinScaleColors()[7]));

    QTest::mouseClick(d->DefBtn, Qt::LeftButton);
    EXPECT_EQ(EditColors, builtinScaleColors());
    EXPECT_EQ(EditBack, 0xFFFFFFu);
    EXPECT_EQ(SelIndex, -1);
    EXPECT_EQ(TitleText, "Background");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(d->slider(k)->value(), 0);
    EXPECT_EQ(at(d->Image1->bitmap, 1, 1), 0xFFFFFFu);
}

TEST(SetColorForm, RampColourEqualToTheBackground) {
    EditColors = builtinScaleColors();
    const ColorValue back = 0x808080;
    EditColors[5] = back;
    EditColors[8] = back;
    EditBack = back;
    TSetColorForm d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    clickPicture(d, QPoint(50, 300)); // the background between swatches 0 and 1
    EXPECT_EQ(SelIndex, 5);           // the lowest index of that colour
    EXPECT_EQ(TitleText, "Scale = 0.5");
}

TEST(SetColorForm, LanguageLinesAtEveryShowing) {
    TSetColorForm::setLanguageLines(
        {"0 Farben der Skala", "1 Standard", "2 Zur\u00fcck", "OK!", "4 ignored"});
    {
        auto d = shownEditor();
        EXPECT_EQ(d->windowTitle(), "Farben der Skala");
        EXPECT_EQ(d->DefBtn->text(), "Standard");
        EXPECT_EQ(d->ResBtn->text(), "Zur\u00fcck");
        EXPECT_EQ(d->OKBtn->text(), "OK!"); // no space: the whole line
    }
    TSetColorForm::setLanguageLines({});
    auto d = shownEditor();
    EXPECT_EQ(d->windowTitle(), "Colors of scale");
    EXPECT_EQ(d->ResBtn->text(), "Reset");
}

TEST(SetColorForm, CloseButtonAndOKKeepTheEdits) {
    {
        auto d = shownEditor();
        dragThumb(d->RTB, 30);
        const ColorValue edited = EditBack;
        ASSERT_NE(edited, 0xFFFFFFu);
        d->close(); // what the window's close button does
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_EQ(EditBack, edited);
    }
    auto d = shownEditor();
    QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
}

TEST(ColorPresets, ElevenColoursEach) {
    const ColorRamp viridis = colorPreset(ColorPreset::Viridis);
    EXPECT_EQ(viridis[0], makeColor(0x44, 0x01, 0x54));
    EXPECT_EQ(viridis[10], makeColor(0xFD, 0xE7, 0x25));
    EXPECT_EQ(colorPreset(ColorPreset::Cividis)[0], makeColor(0x00, 0x22, 0x4E));
    EXPECT_EQ(colorPreset(ColorPreset::Default), builtinScaleColors());
    const ColorRamp grey = colorPreset(ColorPreset::Grey);
    EXPECT_EQ(grey[0], makeColor(0, 0, 0));
    EXPECT_EQ(grey[5], makeColor(128, 128, 128));
    EXPECT_EQ(grey[10], makeColor(255, 255, 255));
    // The perceptual ramps grow lighter from bottom to top.
    for (ColorPreset p : {ColorPreset::Viridis, ColorPreset::Cividis, ColorPreset::Grey}) {
        const ColorRamp r = colorPreset(p);
        for (std::size_t i = 1; i < r.size(); ++i) {
            auto light = [](ColorValue c) {
                return 299 * redOf(c) + 587 * greenOf(c) + 114 * blueOf(c);
            };
            EXPECT_GT(light(r[i]), light(r[i - 1])) << int(p) << " " << i;
        }
    }
}

TEST(ColorPresets, ChoosingOneReplacesTheRampAndKeepsTheBackground) {
    auto d = shownEditor(0x102030);
    ASSERT_EQ(d->PresetCB->count(), 5);
    EXPECT_EQ(d->PresetCB->itemText(2), "Viridis");
    d->PresetCB->setCurrentIndex(2);
    emit d->PresetCB->activated(2);
    EXPECT_EQ(EditColors, colorPreset(ColorPreset::Viridis));
    EXPECT_EQ(EditBack, 0x102030u);
    EXPECT_EQ(d->PresetCB->currentIndex(), 0); // the prompt again
    // The picture shows the new top colour.
    EXPECT_EQ(at(d->Image1->bitmap, 50, 15), colorPreset(ColorPreset::Viridis)[10]);
    emit d->PresetCB->activated(1);
    EXPECT_EQ(EditColors, builtinScaleColors());
}

// The pick area is the inside of the swatch column: its four edges are outside, for the cursor
// and for a click, and the pixel next to each edge is inside.
TEST(SetColorForm, PickAreaEndsAtItsFourEdges) {
    auto d = shownEditor();
    clickPicture(*d, QPoint(50, 225));
    ASSERT_EQ(SelIndex, 3);
    const struct {
        QPoint at;
        bool inside;
    } cases[] = {{{40, 150}, false}, {{41, 150}, true},  {{59, 150}, true}, {{60, 150}, false},
                 {{50, 5}, false},   {{50, 6}, true},    {{50, 324}, true}, {{50, 325}, false},
                 {{40, 5}, false},   {{60, 325}, false}, {{41, 324}, true}};
    for (const auto& c : cases) {
        hover(d->Image1, c.at);
        EXPECT_EQ(d->Image1->cursor().shape(), c.inside ? Qt::PointingHandCursor : Qt::ArrowCursor)
            << c.at.x() << "," << c.at.y();
        if (!c.inside) {
            QTest::mouseClick(d->Image1, Qt::LeftButton, {}, c.at);
            EXPECT_EQ(SelIndex, 3) << c.at.x() << "," << c.at.y();
        }
    }
}

// Reset with the first ramp colour selected restores that colour, not the background.
TEST(SetColorForm, ResetOfSwatchZeroKeepsTheBackground) {
    auto d = shownEditor(0x10E0F0);
    const ColorValue c0 = EditColors[0];
    int y0 = -1;
    for (int y = 6; y < 325 && y0 < 0; ++y)
        if (at(d->Image1->bitmap, 50, y) == c0)
            y0 = y;
    ASSERT_GE(y0, 0);
    clickPicture(*d, QPoint(50, y0));
    ASSERT_EQ(SelIndex, 0);
    dragThumb(d->GTB, -40);
    ASSERT_NE(EditColors[0], c0);
    QTest::mouseClick(d->ResBtn, Qt::LeftButton);
    EXPECT_EQ(EditColors[0], c0);
    EXPECT_EQ(EditBack, 0x10E0F0u);
    EXPECT_EQ(SelIndex, 0);
}
