// Main window: the texts of the items, hints and tooltips beyond the language files' window
// sections, looked up in the chosen language ("Vireo" section) and applied again on every change
// of language.
#include "vireoform.h"

#include "glpanel.h"
#include "uitext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Gives menu items and widgets their hints in the chosen language, and fills numbered places in
// translated sentences. Lookups go through text(), which fixes the section and passes the English
// wording along. buildOwnTexts registers one callback that sets the whole group again, so a new
// hint belongs inside that callback, or it would keep its old language.
QString text(const char* key, const char* english) {
    return uiText("Vireo", key, english);
}

} // namespace

void TVireoForm::buildOwnTexts() {
    onUiTexts(this, [this] {
        FileOpen1->setStatusTip(text("OpenHint", "Opens an existing file"));
        // Copied from FileOpen1, so the line above has to run first; the tooltip of SaveBild below
        // depends on its status tip in the same way.
        Open1->setStatusTip(FileOpen1->statusTip());
        FileOpen1->setToolTip(text("OpenTip", "Open"));
        SaveBild->setStatusTip(text("SaveBildHint", "Save image"));
        SaveBild->setToolTip(SaveBild->statusTip());

        // Built inside the callback, so the widget pointers are read when it runs. The loop does
        // not test them for null: the widgets listed must exist by then.
        const std::tuple<QWidget*, const char*, const char*> tips[] = {
            {FielRG, "TipField", "Field shown: electric (E) or magnetic (H)"},
            {ScaleRG, "TipScale", "Scale: linear, dB below the maximum, or dBuV/m (dBuA/m)"},
            {SliceCB, "TipProfile", "2D: the profile along one grid line of the slice"},
            {SliceRegCB, "TipSlice", "Show the slice controls and the slice lines"},
            {NormalCB, "TipNormal", "Linear scale up to the maximum itself (else a rounded top)"},
            {SliceDataCB, "TipSliceData", "Scale by the selected Z slice only"},
            {FlatCB, "TipFlat", "Draw the slice as a flat coloured plane at its height"},
            {PowerCB, "TipPower", "Transmitter power of the data, in W"},
            {SliceXRB, "TipAlongX", "Profile along X at the Y slice"},
            {SliceYRB, "TipAlongY", "Profile along Y at the X slice"},
            {CalcBtn, "TipCalculate", "Set up the grid and calculate the near field"},
            {ZoomTB, "TipZoom", "Zoom (also the mouse wheel over the view)"},
            {XSliceTB, "TipXSlice", "X slice (the line along Y)"},
            {YSliceTB, "TipYSlice", "Y slice (the line along X)"},
            {ZSliceTB, "TipZSlice", "Z slice: the plane shown"},
            {XSlMin, "TipXPrevious", "Previous X slice"},
            {XSlPls, "TipXNext", "Next X slice"},
            {YSlMin, "TipYPrevious", "Previous Y slice"},
            {YSlPls, "TipYNext", "Next Y slice"},
            {ZSlMin, "TipZPrevious", "Previous Z slice"},
            {ZSlPls, "TipZNext", "Next Z slice"},
            {VRGLPan, "TipView",
             "Drag to turn the view, wheel to zoom; in \"2D Pattern\" or \"Flat\" a click moves "
             "the X and Y slices"},
        };
        for (const auto& [w, key, english] : tips)
            w->setToolTip(text(key, english));
        refreshReadout();
    });
}

// Replaces %1 to %9 by the arguments. With "%1 of %2" and the arguments "%2" and "5" the result is
// "%2 of 5"; chained arg() calls would replace the inserted "%2" as well and give "5 of 5".
QString TVireoForm::ownText(const char* key, const char* english, const QStringList& args) {
    // One pass, so that an argument holding "%2" stays as it is.
    const QString t = text(key, english);
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // The value is -1 at the end of the text and for a character that is no digit, so a lone
        // or final "%" is copied as it stands.
        const qsizetype n = i + 1 < t.size() ? t[i + 1].digitValue() : -1;
        // One digit is read: "%12" is argument 1 followed by "2". "%0" and numbers beyond the
        // arguments stay in the text.
        if (t[i] == u'%' && n >= 1 && n <= args.size()) {
            out += args[n - 1];
            ++i;
        } else {
            out += t[i];
        }
    }
    return out;
}
