// Main window: File > "Save plot image...", the view panel alone as a picture file.
#include "vireoform.h"

#include "glpanel.h"
#include "saveimage.h"
#include "uitext.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>

void TVireoForm::buildPlotImage() {
    SavePlotImage1 = new QAction(this);
    SavePlotImage1->setObjectName("SavePlotImage1");
    // Inserts before the entry that follows SaveBild. If SaveBild is the last one, value() gives a
    // null action and Qt appends to the menu instead.
    FileMenu->insertAction(FileMenu->actions().value(FileMenu->actions().indexOf(SaveBild) + 1),
                           SavePlotImage1);
    connect(SavePlotImage1, &QAction::triggered, this, &TVireoForm::SavePlotImage1Click);
    onUiTexts(this, [this] {
        SavePlotImage1->setText(ownText("SavePlotImage1", "Save plot image..."));
        SavePlotImage1->setStatusTip(ownText(
            "SavePlotImage1Hint", "Writes the 3D view or the 2D plot alone, at its own size"));
    });
}

// Stops the pending redraw, settles the view so that a finished motion leaves the full lists in
// place, then draws explicitly, since settleView returns without drawing when nothing was moving
// or stale. The 2D plot is copied, so later plotting into the bitmap does not change the returned
// picture.
QImage TVireoForm::viewPanelImage() {
    DrawTimer->stop();
    settleView();
    RedrawView();
    QImage shot = SliceCB->isChecked() ? Img->bitmap.copy() : VRGLPan->grabFramebuffer();
    DrawTimer->start();
    return shot;
}

void TVireoForm::SavePlotImage1Click() {
    QFileDialog dlg(this, ownText("SavePlotImageTitle", "Save plot image"));
    dlg.setObjectName("SavePlotImageDialog");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters(imageFilters());
    dlg.selectFile(QStringLiteral("noname"));
    if (!runDialog(dlg) || dlg.selectedFiles().isEmpty())
        return;
    // The dialog confirmed the name as typed; the extension follows the chosen filter.
    ImagePng = dlg.selectedNameFilter() == imageFilters().value(1);
    ImageFileName = imageFileName(dlg.selectedFiles().first(), ImagePng ? ".png" : ".bmp");
    // The picture is taken after the dialog has closed, so cancelling costs no redraw.
    writeImage(viewPanelImage(), true);
}
