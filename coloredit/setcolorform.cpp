/*
 * Lets the user recolour a ramp of eleven colours and a background, writing each change straight
 * into the globals EditColors and EditBack. SelIndex says which of them the sliders write to. A
 * click reads a pixel of the drawn picture and looks that colour up in EditColors to choose the
 * target; SetTB then loads the sliders, and a slider move goes back into the globals through
 * RTBChange. Sliders hold 255 minus the channel, so full intensity sits at the top. SetTB repaints
 * neither the picture nor the printed values, so its callers run DrawRamp after it.
 */
#include "setcolorform.h"

#include "colorpresets.h"
#include "numfmt.h"
#include "uitext.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <clocale>
#include <cmath>

ColorRamp EditColors = builtinScaleColors();
ColorValue EditBack = 0xFFFFFF;
int32_t SelIndex = -1;
ColorValue ResetColor = 0xFFFFFF;
QString TitleText = "Background";
TRect PickRect{40, 5, 60, 325};
// FormShow derives PickRect from this, while drawRampPicture has the same 30 written out, so the
// two must change together.
int32_t SegHeight = 30;

namespace {

constexpr int kPresetRow = 28; // the presets' row below the designed dialog

QStringList g_languageLines; // the "SetColorForm" lines of the language last applied

QColor toQColor(ColorValue c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

ColorValue fromRgb(QRgb p) {
    return makeColor(uint32_t(qRed(p)), uint32_t(qGreen(p)), uint32_t(qBlue(p)));
}

// The canvas operations of the picture, with their pixel rules: a line leaves out its end
// point, a rectangle covers left .. right - 1 and top .. bottom - 1 with a one-pixel border.
void hLine(QImage& img, int x1, int x2, int y, QColor c) {
    // Qt allows one active painter per image, so a caller must not hold another one on img at this
    // point.
    QPainter p(&img);
    p.fillRect(QRect(x1, y, x2 - x1, 1), c);
}

void rectangle(QPainter& p, int left, int top, int right, int bottom, QColor fill, QColor pen) {
    p.fillRect(QRect(left, top, right - left, bottom - top), pen);
    // The border is what the fill leaves of the pen colour: 40, 309, 60, 321 gives a 20 x 12 block
    // with 18 x 10 filled. At a width or height of 2 or less there is no inside and the block
    // stays all pen colour.
    if (right - left > 2 && bottom - top > 2)
        p.fillRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2), fill);
}

// Text with its cell's top-left corner at (x, y), on a transparent background.
void textOut(QPainter& p, int x, int y, const QString& text) {
    // drawText takes the baseline, so the ascent of the painter's current font is added to the
    // cell's top; the font must be set before the call.
    p.drawText(x, y + p.fontMetrics().ascent(), text);
}

// The text of the label of ramp colour j.
QString rampLabel(int j) {
    if (j == 0)
        return "0.0";
    return QString::fromStdString(formatGeneral(j * 0.1));
}

int channel(ColorValue c, int k) {
    return k == 0 ? redOf(c) : k == 1 ? greenOf(c) : blueOf(c);
}

// Text after the first space of a language line; a line without one is its own text.
QString entryText(const QString& line) {
    const qsizetype space = line.indexOf(' ');
    return space < 0 ? line : line.mid(space + 1);
}

} // namespace

TTrackBarM::TTrackBarM(QWidget* parent) : QSlider(Qt::Vertical, parent) {
    setRange(0, 255);
    setTickInterval(10);
    setTickPosition(QSlider::TicksBothSides);
    // Position 0 at the top, as the platform's vertical track bar has it; keys and wheel move
    // the thumb the way they point.
    setInvertedAppearance(true);
    setInvertedControls(true);
    setSingleStep(1);
    setPageStep(2);
}

TRampImage::TRampImage(QWidget* parent) : QWidget(parent) {
    // Moves must arrive with no button held too, since the cursor shape follows them.
    setMouseTracking(true);
    // The bitmap has the widget's size, 114 x 331, so paintEvent covers the whole widget and Qt
    // need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRampImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, bitmap);
}

void TRampImage::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    emit mouseMoved(pos.x(), pos.y()); // the cursor is where the press is
    emit mouseDown(e->button(), pos.x(), pos.y());
}

void TRampImage::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    emit mouseMoved(pos.x(), pos.y());
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The painter ends with this call, so a receiver must be connected directly and must not keep
    // the reference.
    emit paint(p);
}

void drawRampPicture(QImage& image, const ColorRamp& colors, ColorValue back, int32_t selected,
                     const QFont& font) {
    const QColor black(0, 0, 0);
    {
        // Scoped so that this painter has ended before hLine opens the next one on the same image.
        QPainter p(&image);
        rectangle(p, 0, 0, image.width(), image.height(), toQColor(back), black);
    }
    QFont f = font;
    f.setPointSize(12);
    const int t = QFontMetrics(f).height() / 2;

    // Counts the strip's lines across all ten segments, 0 to 299, which run from y = 315 up to y =
    // 16.
    int n = 0;
    for (int j = 0; j < 10; ++j) {
        const int y = 315 - 30 * j;
        hLine(image, 20, 60, y, black);
        {
            QPainter p(&image);
            if (j == selected)
                rectangle(p, 38, 303 - 30 * j, 62, 327 - 30 * j, toQColor(colors[std::size_t(j)]),
                          black);
            else
                rectangle(p, 40, 309 - 30 * j, 60, 321 - 30 * j, toQColor(colors[std::size_t(j)]),
                          black);
            p.setFont(f);
            p.setPen(black);
            textOut(p, 65, y - t, rampLabel(j));
        }
        const ColorValue lo = colors[std::size_t(j)], hi = colors[std::size_t(j) + 1];
        for (int i = 0; i < 30; ++i) {
            uint32_t c[3];
            for (int k = 0; k < 3; ++k) {
                const int a = channel(lo, k), b = channel(hi, k);
                // Starts at lo and moves towards hi; trunc drops the fraction in both directions.
                // From 255 down to 0, i = 10 gives 255 - 85 = 170; from 10 down to 0, i = 4 gives
                // 10 - 1 = 9.
                c[k] = uint32_t(a + int(std::trunc(i * (b - a) / 30.0))) & 0xFF;
            }
            hLine(image, 10, 25, 315 - n, toQColor(makeColor(c[0], c[1], c[2])));
            ++n;
        }
    }
    hLine(image, 20, 40, 15, black);
    QPainter p(&image);
    // Colour 10 ends the last segment and starts none, so its swatch is drawn outside the loop.
    if (selected == 10)
        rectangle(p, 39, 3, 62, 27, toQColor(colors[10]), black);
    else
        rectangle(p, 40, 9, 60, 21, toQColor(colors[10]), black);
    p.setFont(f);
    p.setPen(black);
    textOut(p, 65, 15 - t, "1.0");
}

TSetColorForm::TSetColorForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SetColorForm");
    setWindowTitle("Colors of scale");
    setFont(parent ? parent->font() : QFont("Microsoft Sans Serif", 8));
    // The designed 247 x 372 and a row for the presets below the buttons.
    setFixedSize(247, 372 + kPresetRow);

    Image1 = new TRampImage(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 114, 331);
    // Eight bits per channel let a swatch's colour read back exactly, which the comparison in
    // Image1MouseDown depends on.
    Image1->bitmap = QImage(114, 331, QImage::Format_RGB32);
    connect(Image1, &TRampImage::mouseMoved, this, &TSetColorForm::Image1MouseMove);
    connect(Image1, &TRampImage::mouseDown, this, &TSetColorForm::Image1MouseDown);

    DefBtn = new QPushButton("Default", this);
    DefBtn->setObjectName("DefBtn");
    DefBtn->setGeometry(7, 344, 84, 21);
    // With auto-default on, this button would take Enter away from OK while it has the focus.
    DefBtn->setAutoDefault(false);
    connect(DefBtn, &QPushButton::clicked, this, &TSetColorForm::DefBtnClick);
    ResBtn = new QPushButton("Reset", this);
    ResBtn->setObjectName("ResBtn");
    ResBtn->setGeometry(99, 344, 71, 21);
    ResBtn->setAutoDefault(false);
    connect(ResBtn, &QPushButton::clicked, this, &TSetColorForm::ResBtnClick);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setGeometry(180, 344, 56, 21);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TSetColorForm::OKBtnClick);

    TBPan = new QWidget(this);
    TBPan->setObjectName("TBPan");
    TBPan->setGeometry(120, 2, 125, 331);
    TBPB = new TPaintBox(TBPan);
    TBPB->setObjectName("TBPB");
    TBPB->setGeometry(0, 0, 125, 47);
    connect(TBPB, &TPaintBox::paint, this, &TSetColorForm::TBPBPaint);

    PresetCB = new QComboBox(this);
    PresetCB->setObjectName("PresetCB");
    PresetCB->setGeometry(7, 372, 229, 22);
    // Qt sends activated for the user's choices only, so refilling the box or setting its index in
    // code does not run the handler.
    connect(PresetCB, &QComboBox::activated, this, &TSetColorForm::PresetCBChange);
    onUiTexts(this, [this] {
        // After the prompt the names must stand in the order of kColorPresets, because
        // PresetCBChange finds the preset by position.
        const QString names[] = {uiText("ColorPresets", "Prompt", "Presets..."),
                                 uiText("ColorPresets", "Default", "Default colours"),
                                 uiText("ColorPresets", "Viridis", "Viridis"),
                                 uiText("ColorPresets", "Cividis", "Cividis"),
                                 uiText("ColorPresets", "Grey", "Grey")};
        PresetCB->clear();
        for (const QString& n : names)
            PresetCB->addItem(n);
        PresetCB->setToolTip(uiText("ColorPresets", "Tip", "Replaces the ramp's colours"));
    });

    FormCreate();
}

void TSetColorForm::PresetCBChange(int index) {
    if (index >= 1 && std::size_t(index) <= kColorPresets.size()) {
        // Item 0 is the prompt, hence the minus 1: item 3 takes kColorPresets[2], Cividis.
        EditColors = colorPreset(kColorPresets[std::size_t(index - 1)]);
        // With the background selected the sliders stay as they are, since a preset does not touch
        // EditBack.
        if (SelIndex >= 0)
            SetTB(EditColors[std::size_t(SelIndex)]);
        DrawRamp();
    }
    PresetCB->setCurrentIndex(0);
}

void TSetColorForm::setLanguageLines(const QStringList& lines) {
    g_languageLines = lines;
}

const QStringList& TSetColorForm::languageLines() {
    return g_languageLines;
}

TTrackBarM* TSetColorForm::slider(int channelIndex) const {
    return channelIndex == 0 ? RTB : channelIndex == 1 ? GTB : BTB;
}

void TSetColorForm::FormCreate() {
    // Gives C library number formatting a decimal point whatever the user's locale; the setting
    // holds for the whole process.
    std::setlocale(LC_NUMERIC, "C");
    const char* names[3] = {"RTB", "GTB", "BTB"};
    const int lefts[3] = {1, 41, 82};
    for (int k = 0; k < 3; ++k) {
        auto* bar = new TTrackBarM(TBPan);
        bar->setObjectName(names[k]);
        bar->setGeometry(lefts[k], 45, 41, 294);
        (k == 0 ? RTB : k == 1 ? GTB : BTB) = bar;
    }
    SelIndex = -1;
    // The values are set before the signals are connected. Otherwise the first setValue would run
    // RTBChange and overwrite EditBack with a mix of new and not yet set channels.
    for (int k = 0; k < 3; ++k)
        slider(k)->setValue(255 - channel(EditBack, k));
    for (int k = 0; k < 3; ++k)
        connect(slider(k), &QSlider::valueChanged, this, &TSetColorForm::RTBChange);
}

void TSetColorForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore from minimised, and
    // must not reset the selection and the reset colour.
    if (!e->spontaneous())
        FormShow();
}

void TSetColorForm::FormShow() {
    DrawRamp();
    // With SegHeight 30 the top is 305 - 300 = 5, which takes in the small swatches from index 10
    // (y 9 to 20) down to index 0 (y 309 to 320).
    PickRect = {40, 305 - SegHeight * 10, 60, 325};
    SelIndex = -1;
    TitleText = uiText("ColorEditor", "Background", "Background");
    ResetColor = EditBack;
    ApplyLanguage();
}

void TSetColorForm::DrawRamp() {
    drawRampPicture(Image1->bitmap, EditColors, EditBack, SelIndex, font());
    Image1->update();
    TBPB->update();
}

void TSetColorForm::TBPBPaint(QPainter& p) {
    const QColor face = TBPan->palette().color(QPalette::Window);
    p.fillRect(TBPB->rect(), face);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int half = fm.height() / 2;
    const QColor fills[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    const QColor inks[3] = {QColor(255, 255, 255), QColor(255, 0, 255), QColor(255, 255, 255)};
    for (int k = 0; k < 3; ++k) {
        // Slider geometry serves as paint coordinates because TBPB lies at (0, 0) of the same
        // parent. A slider top of 45 gives a box from y = 20 to 42, with the number centred on 31.
        const QRect g = slider(k)->geometry();
        rectangle(p, g.left(), g.top() - 25, g.left() + g.width(), g.top() - 3, fills[k],
                  QColor(0, 0, 0));
        const QString value = QString::number(255 - slider(k)->value());
        p.setPen(inks[k]);
        textOut(p, g.left() + g.width() / 2 - fm.horizontalAdvance(value) / 2, g.top() - 14 - half,
                value);
    }
    p.setPen(QColor(0, 0, 0));
    textOut(p, TBPB->width() / 2 - fm.horizontalAdvance(TitleText) / 2, 0, TitleText);
}

void TSetColorForm::Image1MouseMove(int x, int y) {
    const bool inside =
        x > PickRect.left && x < PickRect.right && y > PickRect.top && y < PickRect.bottom;
    Image1->setCursor(inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TSetColorForm::Image1MouseDown(Qt::MouseButton, int x, int y) {
    // The cursor set by Image1MouseMove doubles as the test for being inside PickRect; TRampImage
    // reports a move before each press so that it is up to date.
    if (Image1->cursor().shape() != Qt::PointingHandCursor)
        return;
    if (!Image1->bitmap.valid(x, y))
        return;
    const ColorValue c = fromRgb(Image1->bitmap.pixel(x, y));
    // Finds the first ramp colour equal to the pixel. Each miss makes the background the target,
    // so a click that matches nothing ends there, and a match replaces what earlier misses set: a
    // match at 4 selects index 4 and titles it 0.4.
    for (int i = 0; i < 11; ++i) {
        if (EditColors[std::size_t(i)] != c) {
            SelIndex = -1;
            SetTB(EditBack);
            ResetColor = EditBack;
            TitleText = uiText("ColorEditor", "Background", "Background");
            continue;
        }
        if (i != SelIndex) {
            ResetColor = c;
            SetTB(c);
        }
        SelIndex = i;
        TitleText =
            uiText("ColorEditor", "Scale", "Scale = %1").arg(QString::number(i * 0.1, 'f', 1));
        break;
    }
    DrawRamp();
}

// Whichever slider moved, the colour is rebuilt from all three. ResetColor is left alone, so Reset
// can still undo the move.
void TSetColorForm::RTBChange() {
    const ColorValue v = makeColor(uint32_t(255 - RTB->value()), uint32_t(255 - GTB->value()),
                                   uint32_t(255 - BTB->value()));
    if (SelIndex < 0)
        EditBack = v;
    else
        EditColors[std::size_t(SelIndex)] = v;
    DrawRamp();
    Image1->update();
}

void TSetColorForm::SetTB(ColorValue c) {
    for (int k = 0; k < 3; ++k) {
        // Unblocked, the first setValue would run RTBChange and store a half-loaded colour in the
        // current target, which Image1MouseDown has not switched yet.
        QSignalBlocker block(slider(k));
        slider(k)->setValue(255 - channel(c, k));
    }
}

// Unlike the Default preset, this also resets the background and makes it the sliders' target.
void TSetColorForm::DefBtnClick() {
    EditColors = builtinScaleColors();
    EditBack = 0xFFFFFF;
    SelIndex = -1;
    TitleText = uiText("ColorEditor", "Background", "Background");
    SetTB(0xFFFFFF);
    DrawRamp();
}

void TSetColorForm::ResBtnClick() {
    if (SelIndex < 0)
        EditBack = ResetColor;
    else
        EditColors[std::size_t(SelIndex)] = ResetColor;
    SetTB(ResetColor);
    DrawRamp();
}

void TSetColorForm::OKBtnClick() {
    accept();
}

void TSetColorForm::ApplyLanguage() {
    const QStringList& lines = g_languageLines;
    QWidget* targets[4] = {this, DefBtn, ResBtn, OKBtn};
    // Fewer than four lines leave the remaining texts unchanged, and further lines are ignored.
    // Target 0 is the form itself, not a button, so it must not reach the cast.
    for (int n = 0; n < std::min<int>(4, int(lines.size())); ++n) {
        const QString text = entryText(lines[n]);
        if (n == 0)
            setWindowTitle(text);
        else
            static_cast<QPushButton*>(targets[n])->setText(text);
    }
}
