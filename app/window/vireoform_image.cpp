// Main window: "Save image..." and the help and About commands' menu items.
#include "vireoform.h"

#include "glpanel.h"
#include "help.h"
#include "imagefile.h"
#include "saveimage.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

void TVireoForm::buildImageAndHelp() {
    connect(SaveBild, &QAction::triggered, this, &TVireoForm::SaveBildClick);
    SaveTimer->setInterval(1000);
    SaveTimer->setSingleShot(false);
    connect(SaveTimer, &QTimer::timeout, this, &TVireoForm::SaveTimerTimer);

    HelpPageRus = QString::fromLatin1(kDefaultHelpPageRus);
    HelpPageEng = QString::fromLatin1(kDefaultHelpPageEng);
    OnlineMenu = HelpMenu->addMenu("Online");
    OnlineMenu->setObjectName("Online1");
    OnlineRUS1 = OnlineMenu->addAction("Online RUS");
    OnlineRUS1->setObjectName("OnlineRUS1");
    connect(OnlineRUS1, &QAction::triggered, this, &TVireoForm::OnlineRUS1Click);
    OnlineENG1 = OnlineMenu->addAction("Online ENG");
    OnlineENG1->setObjectName("OnlineENG1");
    connect(OnlineENG1, &QAction::triggered, this, &TVireoForm::OnlineENG1Click);
}

void TVireoForm::SaveBildClick() {
    ImageFileName = QStringLiteral("noname");
    QString chosen;
    {
        QFileDialog dlg(this, ownText("SaveImageTitle", "Save image"));
        dlg.setObjectName("SaveBildDialog");
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // BMP first and the default; the chosen filter names the format.
        dlg.setNameFilters(imageFilters());
        dlg.selectFile(ImageFileName);
        if (!runDialog(dlg) || dlg.selectedFiles().isEmpty())
            return;
        chosen = dlg.selectedFiles().first();
        ImagePng = dlg.selectedNameFilter() == imageFilters().value(1);
    }
    const ImageTarget target = imageTarget(chosen, ImagePng);
    ImageFileName = target.name;
    ImagePng = target.png;
    // The dialog asked about the name as typed; a name the rules changed is asked about here.
    if (ImageFileName != chosen && QFileInfo::exists(ImageFileName)) {
        QMessageBox ask(QMessageBox::Question, ownText("SaveImageTitle", "Save image"),
                        ownText("ReplaceImage", "%1 already exists. Do you want to replace it?",
                                {QFileInfo(ImageFileName).fileName()}),
                        QMessageBox::Yes | QMessageBox::No, this);
        ask.setObjectName("ReplaceImageBox");
        ask.setDefaultButton(QMessageBox::No);
        const bool yes = ExecDialog ? ExecDialog(ask) : ask.exec() == QMessageBox::Yes;
        if (!yes)
            return;
    }

    if (!SliceCB->isChecked()) {
        // The 3D picture is taken once the dialog has gone and the window shows again.
        CaptureStep = 0;
        SaveTimer->start();
        return;
    }
    DrawTimer->stop();
    settleView();
    repaint();
    RedrawView();
    // The plot as shown, over the rectangle of the view panel (the plot fills it in 2D mode).
    const QRect panel(VRGLPan->mapTo(this, QPoint(0, 0)), VRGLPan->size());
    const QImage shot = grab(panel).toImage();
    DrawTimer->start();
    writeImage(shot, false);
}

void TVireoForm::SaveTimerTimer() {
    SaveTimer->stop();
    SaveTimer->setInterval(1000);
    // Our own window as it is shown, whichever window is active; the clipboard is left alone.
    settleView();
    CaptureStep = 1;
    const QImage shot = grab().toImage();
    CaptureStep = 0;
    writeImage(shot, true);
}

bool TVireoForm::writeImage(const QImage& shot, bool bmp24) {
    QString error;
    if (writeImageAs(shot, ImageFileName, ImagePng, bmp24, error))
        return true;
    showMessage(error);
    return false;
}
