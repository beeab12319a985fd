#pragma once
// The colour scale editor: the 11 colours of the ramp and the background colour, edited on
// program-wide working copies that the caller fills before the dialog is shown and reads back
// after it closed, however it was closed.

#include "scale.h"

#include <QDialog>
#include <QImage>
#include <QSlider>
#include <QString>
#include <QStringList>

#include <cstdint>

class QComboBox;
class QPainter;
class QPushButton;

// --- program-wide state of the editor; it outlives one opening of the dialog ---
extern ColorRamp EditColors;  // working copy of the ramp
extern ColorValue EditBack;   // working copy of the background colour
extern int32_t SelIndex;      // what the sliders edit: -1 the background, 0 .. 10 a ramp colour
extern ColorValue ResetColor; // what "Reset" restores
extern QString TitleText;     // the title above the sliders

// A rectangle as left, top, right, bottom.
struct TRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TRect&) const = default;
};
extern TRect PickRect;    // where the swatches can be clicked
extern int32_t SegHeight; // height of one ramp segment in the picture

// A vertical track bar over 0 .. 255 with the lowest position at the top, ticks every 10 on
// both sides, and no selection band.
class TTrackBarM : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBarM(QWidget* parent = nullptr);
};

// Shows a bitmap at its own size and reports the mouse over it.
class TRampImage : public QWidget {
    Q_OBJECT
public:
    explicit TRampImage(QWidget* parent = nullptr);
    QImage bitmap;

signals:
    void mouseDown(Qt::MouseButton button, int x, int y);
    void mouseMoved(int x, int y);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

// A paint box: whatever its owner paints on it.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

signals:
    void paint(QPainter& painter);

protected:
    void paintEvent(QPaintEvent*) override;
};

class TSetColorForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetColorForm(QWidget* parent = nullptr);

    // The lines of the language file's "SetColorForm" section, kept for every later showing:
    // 0 the caption, 1 "Default", 2 "Reset", 3 "OK", each the text after its first space. An
    // empty list keeps the designed texts.
    static void setLanguageLines(const QStringList& lines);
    static const QStringList& languageLines();

    // --- handlers ---
    void FormCreate();
    void FormShow();
    void Image1MouseMove(int x, int y);
    void Image1MouseDown(Qt::MouseButton button, int x, int y);
    void DefBtnClick();
    void ResBtnClick();
    void OKBtnClick();
    void TBPBPaint(QPainter& p);
    void RTBChange();
    // Moves the sliders to `c` without running RTBChange.
    void SetTB(ColorValue c);
    // Redraws the ramp picture and the paint box.
    void DrawRamp();
    void ApplyLanguage();

    // The slider of a channel (0 red, 1 green, 2 blue).
    TTrackBarM* slider(int channel) const;

    // --- controls ---
    TRampImage* Image1 = nullptr;
    QPushButton* DefBtn = nullptr;
    QPushButton* ResBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QWidget* TBPan = nullptr;
    TPaintBox* TBPB = nullptr;
    TTrackBarM *RTB = nullptr, *GTB = nullptr, *BTB = nullptr;

    // --- presets: a row below the buttons; choosing one replaces the ramp's eleven colours
    // (the background stays) ---
    QComboBox* PresetCB = nullptr; // item 0 the "Presets" prompt, then kColorPresets in order
    void PresetCBChange(int index);

protected:
    void showEvent(QShowEvent* e) override;
};

// The ramp picture of DrawRamp (114 x 331 at design) for the working copies, `selected` the
// swatch drawn large (-1: none), labels in `font` at 12 points.
void drawRampPicture(QImage& image, const ColorRamp& colors, ColorValue back, int32_t selected,
                     const QFont& font);
