// File > "Save plot image...", the view panel alone as a picture file.
#include "plotimagefeature.h"

#include "featurehost.h"
#include "saveimage.h"

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QMainWindow>

void PlotImageFeature::build() {
    SavePlotImage1 = new QAction(&m_host.window());
    SavePlotImage1->setObjectName("SavePlotImage1");
    m_host.place(SavePlotImage1, MenuPlace::AfterSaveImage);
    connect(SavePlotImage1, &QAction::triggered, this, &PlotImageFeature::SavePlotImage1Click);
}

void PlotImageFeature::languageChanged() {
    SavePlotImage1->setText(m_host.text("SavePlotImage1", "Save plot image..."));
    SavePlotImage1->setStatusTip(m_host.text(
        "SavePlotImage1Hint", "Writes the 3D view or the 2D plot alone, at its own size"));
}

void PlotImageFeature::SavePlotImage1Click() {
    QFileDialog dlg(&m_host.window(), m_host.text("SavePlotImageTitle", "Save plot image"));
    dlg.setObjectName("SavePlotImageDialog");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters(imageFilters());
    dlg.selectFile(QStringLiteral("noname"));
    if (!m_host.runDialog(dlg) || dlg.selectedFiles().isEmpty())
        return;
    // The dialog confirmed the name as typed; a typed extension decides the format, the chosen
    // filter supplies a missing one.
    const ImageTarget target = imageTarget(dlg.selectedFiles().first(),
                                           dlg.selectedNameFilter() == imageFilters().value(1));
    QString error;
    if (!writeImageAs(m_host.viewPanelImage(), target.name, target.png, true, error))
        m_host.showMessage(error);
}
