// Main window: the calculation setup command, opening an antenna model and the solver's path.
#include "vireoform.h"
#include "windowfiles.h"

#include "antdef.h"
#include "antennageometry.h"
#include "calcrequest.h"
#include "decksweep.h"
#include "firstgrid.h"
#include "geometrywait.h"
#include "inifile.h"
#include "localname.h"
#include "necdeck.h"
#include "numfmt.h"
#include "setdataform.h"
#include "solverrunner.h"
#include "uitext.h"
#include "workfolder.h"

#include <QComboBox>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <filesystem>

QString CalcProgramFolder;

QString calcProgramFolder() {
    return CalcProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : CalcProgramFolder;
}

QString calcTempVrd() {
    return QDir(QString::fromStdString(workFolder(calcProgramFolder().toStdString())))
        .filePath("temp.vrd");
}

namespace {

QString programTempVrd() {
    return calcTempVrd();
}

// The note under the boxes when the antenna's wires gave no first grid.
QString noWiresNote(const std::string& why) {
    return uiText("CalcDrive", "NoWires", "No first grid: the wires could not be read") + " (" +
           QString::fromStdString(why) + ")";
}

} // namespace

QString solverProgramFor(const QString& model) {
    return nameFromBytes(
        solverFor(nameBytes(model), nameBytes(QCoreApplication::applicationDirPath())));
}

void TVireoForm::createCalcSetup() {
    SetDataForm = std::make_unique<TSetDataForm>();
    // The rate of the last run on this machine, for the setup's estimate (section of its own).
    if (!SettingsFile.isEmpty())
        SetDataForm->PointsPerSecond = std::max(
            0.0, TIniFile(nameBytes(SettingsFile)).ReadFloat("Calculation", "PointsPerSecond", 0));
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
    m_model.note.clear();
    m_model.frequencies.clear();
    m_model.frequencyCards.clear();
    m_model.gridNote.clear();
    // The first grid comes from the antenna when nothing is loaded; a loaded field keeps the
    // boxes on the view extents.
    const bool fromAntenna = !fieldStore().anyLoaded;
    auto offerGrid = [&](const AntennaGeometry* g, double mhz, const std::string& why) {
        if (!SetDataForm)
            return;
        const GeometryExtent e = g ? geometryExtent(*g) : GeometryExtent{};
        constexpr double kFar = 1e5; // metres: wires beyond this are not an antenna's
        const bool sane = !e.empty && std::abs(e.xMin) < kFar && std::abs(e.xMax) < kFar &&
                          std::abs(e.yMin) < kFar && std::abs(e.yMax) < kFar &&
                          std::abs(e.zMin) < kFar && std::abs(e.zMax) < kFar;
        if (fromAntenna && g && !g->segments.empty() && !sane) {
            m_model.gridNote = noWiresNote("the wires lie beyond 100 km");
            SetDataForm->setBoxes(fieldStore().view);
            return;
        }
        SetDataForm->AntennaGrid.reset();
        if (g && !g->segments.empty() && sane) {
            SetDataForm->AntennaGrid = firstGrid(e, mhz);
            if (const double lift = firstGridLift(e, mhz); lift > 0)
                m_model.gridNote =
                    mhz > 0 ? uiText("CalcSetup", "FirstGridLift",
                                     "From antenna: Z lies %1 m (a tenth of the wavelength) "
                                     "above the wires' plane, off the field at their ends")
                                  .arg(QString::fromStdString(formatGeneral(lift)))
                            : uiText("CalcSetup", "FirstGridLiftSize",
                                     "From antenna: Z lies %1 m (a tenth of the antenna's "
                                     "size) above the wires' plane, off the field at their ends")
                                  .arg(QString::fromStdString(formatGeneral(lift)));
        }
        if (fromAntenna && SetDataForm->AntennaGrid) {
            SetDataForm->setBoxes(*SetDataForm->AntennaGrid);
            return;
        }
        if (fromAntenna)
            m_model.gridNote = noWiresNote(why);
        SetDataForm->setBoxes(fieldStore().view);
    };
    if (isNecDeck(name.toStdString())) {
        // A NEC-2 deck: its ground from the GN cards; nec2c computes its first frequency.
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(nameBytes(name), ec)))
            return false;
        NecDeckInfo info;
        if (!readNecDeckInfo(nameBytes(name), info, error)) {
            showMessage(QString::fromStdString(error));
            return false;
        }
        modelGlobals().groundFlag = info.ground ? 1 : 0;
        m_model.deckMHz =
            info.sweep.hasFr ? std::optional<double>(info.sweep.mhz.front()) : std::nullopt;
        if (info.sweep.total > 1)
            m_model.note = QString("the first of %1 frequencies, %2 MHz")
                               .arg(info.sweep.total)
                               .arg(QString::fromStdString(formatGeneral(info.sweep.mhz.front())));
        m_model.frequencies = info.sweep.mhz;
        m_model.frequencyCards = info.sweep.cardOf;
        // Off the window's thread, and once: the antenna's drawing below finds the same wires.
        AntennaGeometry g;
        std::string why;
        const bool wires = deckGeometryWaiting(this, nameBytes(name), g, why);
        if (m_closed)
            return false;
        offerGrid(wires ? &g : nullptr, m_model.frequencies.empty() ? 0.0 : m_model.frequencies[0],
                  why);
        m_model.fieldOfModel = false;
        enableCalculate(true);
        forEachFeature([&name](WindowFeature& f) { f.modelOpened(name); });
        Set1Click();
        return true;
    }
    switch (openModel(nameBytes(name), antdef(), modelGlobals(), error)) {
    case ModelOpen::Missing:
        return false;
    case ModelOpen::Refused:
        showMessage(QString::fromStdString(error));
        return false;
    case ModelOpen::Opened:
        break;
    }
    const AntennaGeometry g = modelGeometry(antdef());
    offerGrid(&g, 0.0, "the model has no wires");
    m_model.fieldOfModel = false;
    enableCalculate(true);
    forEachFeature([&name](WindowFeature& f) { f.modelOpened(name); });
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
    if (parseDouble(PowerCB->currentText().toStdString(), power) && power > 0)
        d.Power = power;
    d.SetsOfThisModel = m_model.fieldOfModel;
    const bool deck = isNecDeck(StartupFileName.toStdString());
    d.Frequencies = deck ? m_model.frequencies : std::vector<double>{};
    d.FrequencyCards = deck ? m_model.frequencyCards : std::vector<int>{};
    d.GridNote = m_model.gridNote;
    d.Ground = modelGlobals().groundFlag != 0;
    d.ModelFile = StartupFileName;
    // A deck started without a result name computes into temp.vrd, where the load looks.
    d.ResultFile = ResultFileName.isEmpty() && isNecDeck(StartupFileName.toStdString())
                       ? programTempVrd()
                       : ResultFileName;
    d.TitleNote = isNecDeck(StartupFileName.toStdString()) ? m_model.note : QString();
    d.SolverProgram = solverProgramFor(StartupFileName);
    d.ProgramDir = calcProgramFolder();
    d.move(x() + 12, y() + height() - d.height() - 12);

    const QString result = d.ResultFile.isEmpty() ? programTempVrd() : d.ResultFile;
    const int r = d.exec();
    if (m_closed)
        return;
    if (r != QDialog::Accepted) {
        // Cancelled or failed: the view, the caption and the store stay as they were.
        forEachFeature([](WindowFeature& f) { f.calculationCancelled(); });
        DrawTimer->start();
        return;
    }
    if (isNecDeck(StartupFileName.toStdString())) {
        // The frequency the run computed: the one chosen or typed, else the deck's first.
        double mhz = 0;
        int card = 0;
        NextLoadMHz = SetDataForm && SetDataForm->chosenFrequency(mhz, card)
                          ? std::optional<double>(mhz)
                          : m_model.deckMHz;
    }
    if (!LoadDataFile(result))
        return;
    m_model.fieldOfModel = true;
    bool unsaved = false;
    {
        // Compared as the bytes of the names: a name that is not UTF-8 has no QFileInfo.
        std::error_code ec;
        unsaved = std::filesystem::equivalent(nameBytes(result), nameBytes(programTempVrd()), ec);
    }
    Save1->setEnabled(true);
    forEachFeature([&](WindowFeature& f) { f.resultShown(result, unsaved); });
}
