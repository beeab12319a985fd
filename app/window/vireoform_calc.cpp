// Main window: the calculation setup command, opening an antenna model and the solver's path.
#include "vireoform.h"

#include "antdef.h"
#include "calcrequest.h"
#include "necdeck.h"
#include "numfmt.h"
#include "setdataform.h"
#include "solverrunner.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

QString programTempVrd() {
    return QDir(QCoreApplication::applicationDirPath()).filePath("temp.vrd");
}

} // namespace

QString solverProgramFor(const QString& model) {
    return QString::fromStdString(
        solverFor(model.toStdString(), QCoreApplication::applicationDirPath().toStdString()));
}

void TVireoForm::createCalcSetup() {
    SetDataForm = std::make_unique<TSetDataForm>();
}

void TVireoForm::closeCalcSetup() {
    if (!SetDataForm)
        return;
    // No orphan: a running solver is ended before the window goes.
    if (solverRunning())
        cancelSolverAndWait();
    SetDataForm->Host = {};
    if (SetDataForm->isVisible() && !SetDataForm->busy())
        SetDataForm->reject();
    freeAntdef();
}

void TVireoForm::enableCalculate(bool on) {
    // The menu is hidden: its action reports disabled whatever it is told, so the menu itself
    // carries the state as well.
    SetIt->setEnabled(on);
    SetIt->menuAction()->setEnabled(on);
    Set1->setEnabled(on);
    CalcBtn->setEnabled(on);
}

bool TVireoForm::OpenModelFile(const QString& name) {
    std::string error;
    m_calcNote.clear();
    if (isNecDeck(name.toStdString())) {
        // A NEC-2 deck: its ground from the GN cards; nec2c computes its first frequency.
        if (!QFileInfo::exists(name))
            return false;
        NecDeckInfo info;
        if (!readNecDeckInfo(name.toStdString(), info, error)) {
            showMessage(QString::fromStdString(error));
            return false;
        }
        modelGlobals().groundFlag = info.ground ? 1 : 0;
        if (info.frequencies > 1)
            m_calcNote = QString("the first of %1 frequencies, %2 MHz")
                             .arg(info.frequencies)
                             .arg(QString::fromStdString(formatGeneral(info.firstMHz)));
        FieldStore& s = fieldStore();
        s.e.loaded = s.h.loaded = s.anyLoaded = false;
        enableCalculate(true);
        m_antennaKept = showAntennaFile(name, false); // the wires of the field to be computed
        Set1Click();
        return true;
    }
    switch (openModel(name.toStdString(), antdef(), modelGlobals(), error)) {
    case ModelOpen::Missing:
        return false;
    case ModelOpen::Refused:
        showMessage(QString::fromStdString(error));
        return false;
    case ModelOpen::Opened:
        break;
    }
    FieldStore& s = fieldStore();
    s.e.loaded = s.h.loaded = s.anyLoaded = false;
    enableCalculate(true);
    m_antennaKept = showAntennaFile(name, false); // the wires of the field to be computed
    Set1Click();
    return true;
}

void TVireoForm::Set1Click() {
    if (!SetDataForm || m_closed)
        return;
    TSetDataForm& d = *SetDataForm;
    d.Host.setGrid = [this](const ViewExtents& v) {
        if (Engine)
            Engine->SetGrid(v.xStart, v.xStop, v.yStart, v.yStop, v.zStart, v.zStop, v.nx, v.ny,
                            v.nz);
    };
    d.Host.redrawView = [this] { RedrawView(); };
    d.Host.startDrawTimer = [this] {
        if (!m_closed)
            DrawTimer->start();
    };
    d.Host.fielRGClick = [this] {
        if (!m_closed)
            FielRGClick();
    };
    d.MessageHook = [this](const QString& text) { showMessage(text); };
    double power = 0;
    if (parseDouble(PowerCB->currentText().toStdString(), power))
        fieldStore().currentGrid.power = power;
    d.Ground = modelGlobals().groundFlag != 0;
    d.ModelFile = StartupFileName;
    // A deck started without a result name computes into temp.vrd, where the load looks.
    d.ResultFile = ResultFileName.isEmpty() && isNecDeck(StartupFileName.toStdString())
                       ? programTempVrd()
                       : ResultFileName;
    d.TitleNote = isNecDeck(StartupFileName.toStdString()) ? m_calcNote : QString();
    d.SolverProgram = solverProgramFor(StartupFileName);
    d.ProgramDir = QCoreApplication::applicationDirPath();
    d.move(x() + 12, y() + height() - d.height() - 12);

    const int r = d.exec();
    if (m_closed)
        return;
    if (r != QDialog::Accepted) {
        m_antennaKept = false;
        Engine->SetScaleRange(0, 1);
        Engine->RefreshPlotFrame(fieldStore().currentIsH);
        DrawTimer->start();
        return;
    }
    LoadDataFile(ResultFileName.isEmpty() ? programTempVrd() : ResultFileName);
}
