// Main window: the colour, font, colour-scale and save commands.
#include "vireoform.h"

#include "featurehost.h"
#include "localname.h"
#include "setcolorform.h"
#include "vrdfile.h"

#include <QAction>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QTimer>

namespace {

QColor toQColor(ColorValue c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

ColorValue fromQColor(const QColor& c) {
    // Only the three colour channels are read, so the alpha of a QColor does not survive the trip
    // through a ColorValue.
    return makeColor(uint32_t(c.red()), uint32_t(c.green()), uint32_t(c.blue()));
}

} // namespace

// ExecDialog, when set, takes the place of the modal loop and its result counts as the user's
// answer. Callers read the choice from the dialog afterwards, so the dialog object has to outlive
// this call.
bool TVireoForm::runDialog(QDialog& dialog) {
    if (ExecDialog)
        return ExecDialog(dialog);
    return dialog.exec() == QDialog::Accepted;
}

// The colour passed in is both the preset and the result. It is written only when the dialog is
// accepted, so a caller can hand over an engine field directly and a cancel leaves it as it was.
bool TVireoForm::chooseColor(ColorValue& c) {
    QColorDialog dlg(toQColor(c), this);
    dlg.setObjectName("ColorDialog");
    if (!runDialog(dlg))
        return false;
    c = fromQColor(dlg.currentColor());
    return true;
}

void TVireoForm::Col1Click(QAction* sender) {
    const FieldStore& s = fieldStore();
    const PlaneIndices sp = planeIndices(s.cut, s.slice);
    TVRDRAW& e = *Engine;
    // The numbers are the tags buildMenus stores in the actions: 1 to 3 for the items of the
    // Colors menu, 10 and 11 for those of its Slices submenu.
    switch (sender->data().toInt()) {
    case 1:
        // The answer is not looked at: after a cancel the lists are rebuilt with the unchanged
        // colour.
        chooseColor(e.BackGr);
        rebuildLists();
        break;
    case 2:
        chooseColor(e.CordColor);
        rebuildLists();
        break;
    case 3:
        chooseColor(e.RFColor);
        rebuildLists();
        break;
    case 10: // the X slice line, and the 2D curve along X
        if (chooseColor(e.XColor)) {
            e.YFColor = e.XColor;
            e.BuildCordBox();
            e.BuildDigits();
            e.BuildSliceLineX(s.currentPoints(), sp.row, sp.level, s.anyLoaded);
        }
        break;
    case 11: // the Y slice line, and the 2D curve along Y
        if (chooseColor(e.YColor)) {
            e.XFColor = e.YColor;
            e.BuildCordBox();
            e.BuildDigits();
            e.BuildSliceLineX(s.currentPoints(), sp.row, sp.level, s.anyLoaded);
        }
        e.BuildSliceLineY(s.currentPoints(), sp.col, sp.level, s.anyLoaded);
        break;
    default:
        break;
    }
    RedrawView();
}

void TVireoForm::X1Click(QAction* sender) {
    TVRDRAW& e = *Engine;
    ColorValue* target = nullptr;
    switch (sender->data().toInt()) {
    case 1:
        target = &e.XFColor;
        break;
    case 2:
        target = &e.YFColor;
        break;
    case 3:
        target = &e.ZFColor;
        break;
    default:
        // An unknown tag leaves here, so the target is never null when it is dereferenced below.
        return;
    }
    if (chooseColor(*target))
        e.BuildDigits();
    RedrawView();
}

void TVireoForm::N6Click() {
    // The editor works on copies and has no cancel: whatever it leaves is taken back.
    EditColors = ScaleColors;
    EditBack = Engine->BackGr;
    {
        // The inner scope destroys the editor before its working copies are taken back.
        TSetColorForm editor(this);
        runDialog(editor);
    }
    ScaleColors = EditColors;
    Engine->BackGr = EditBack;
    Engine->MakeColorTable();
    rebuildLists();
    RedrawView();
}

void TVireoForm::N3DFontClick() {
    QFont preset = Engine->Font3D;
    // FontSize3D is a tenth of the point size: 1.25 gives 12.5, cut to 12. The lower bound of 1 is
    // needed because Qt accepts only point sizes above zero, and a scale below 0.1 would be cut to
    // 0.
    preset.setPointSize(std::max(1, int(Engine->FontSize3D * 10)));
    QFontDialog dlg(preset, this);
    dlg.setObjectName("FontDialog3D");
    if (runDialog(dlg)) {
        const QFont chosen = dlg.currentFont();
        Engine->Font3D = chosen;
        Engine->MakeFontLists();
        // pointSize() is -1 for a font whose size is given in pixels. The old scale then stays,
        // while a choice of 14 points gives 1.4.
        if (chosen.pointSize() > 0)
            Engine->FontSize3D = chosen.pointSize() * 0.1;
        Engine->BuildDigits();
    }
    RedrawView();
}

void TVireoForm::N2DFont1Click() {
    QFontDialog dlg(Engine->PlotFont, this);
    dlg.setObjectName("FontDialog2D");
    if (!runDialog(dlg))
        return;
    // The font is kept in either mode, but the frame is refreshed only while the 2D plot is
    // showing.
    Engine->PlotFont = dlg.currentFont();
    if (Mode2D) {
        Engine->RefreshPlotFrame(fieldStore().currentIsH);
        RedrawView();
    }
}

void TVireoForm::Save1Click() {
    QFileDialog dlg(this, "Save");
    dlg.setObjectName("SaveDialog1");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter("(*.vrd)");
    dlg.setDefaultSuffix("vrd");
    if (runDialog(dlg) && !dlg.selectedFiles().isEmpty()) {
        // The result carries an error or a warning. A failure shows its error alone, and a warning
        // is shown only when the save did not fail.
        const SaveResult r = saveVrdFile(fieldStore(), nameBytes(dlg.selectedFiles().first()));
        if (r.status == SaveStatus::Failed)
            showMessage("Can not save file " + QString::fromStdString(r.error));
        else if (!r.warning.empty())
            showMessage(QString::fromStdString(r.warning));
        if (r.status == SaveStatus::Saved) // under the name written, not the one typed
            host().fieldSaved(nameFromBytes(r.path));
    }
    // Runs after a cancel and after a failed save too, so drawing resumes whatever the outcome.
    DrawTimer->start();
}
