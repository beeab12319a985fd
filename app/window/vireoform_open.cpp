// Main window: opening files, the post-load steps, the redraw dispatch and the timers.
#include "vireoform.h"
#include "windowfiles.h"

#include "extremes.h"
#include "glpanel.h"
#include "grid.h"
#include "loadfile.h"
#include "localname.h"
#include "necdeck.h"
#include "necfrequency.h"
#include "numfmt.h"
#include "viewmotion.h"
#include "vrdfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <utility>

namespace {

// "temp.vrd": the result file of a calculation after an interactive open.
QString programTempVrd() {
    return calcTempVrd();
}

// A model or deck opens into the setup: the caption and Recent files wait for its result.
bool opensIntoSetup(const QString& name) {
    return formatForName(name.toStdString()) == FileFormat::Wzk || isNecDeck(name.toStdString());
}

// The frequency line of the NEC report `name`, MHz, if it has one.
std::optional<double> reportFileMHz(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // A report that cannot be read again gives no frequency instead of an error; the field itself
    // is loaded by then.
    if (!in)
        return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return necReportFrequencyMHz(text);
}

} // namespace

// The text goes into LastMessage before the quiet check, so it can be read back even when no box
// is shown.
void TVireoForm::showMessage(const QString& text) {
    LastMessage = text;
    if (QuietMessages)
        return;
    QMessageBox::warning(this, windowTitle(), text);
}

// The timer stops before the open, because a failed open may show a modal message box, whose event
// loop would let a repeating timer fire again.
void TVireoForm::StartTimerTimer() {
    StartTimer->stop();
    OpenStartupFile(StartupFileName);
}

// Models and decks take an early way out: they skip the fileOpened notice and the caption. For
// field files the features are told only after a successful load, while the caption is refreshed
// either way.
void TVireoForm::OpenStartupFile(const QString& name) {
    const FileFormat f = formatForName(name.toStdString());
    if (f == FileFormat::NecReport && !isNecDeck(name.toStdString()))
        return; // no argument, or a report named on the command line
    if (opensIntoSetup(name)) {
        OpenDataFile(name);
        return;
    }
    // After an openEMS E dump the second argument is its H dump, not a calculation's result.
    QString second;
    // The exchange empties ResultFileName as it hands the name over, so the H dump does not remain
    // there as a result file.
    if (f == FileFormat::OpenEms && formatForName(ResultFileName.toStdString()) == f)
        second = std::exchange(ResultFileName, QString());
    if (OpenDataFile(name, second))
        forEachFeature([&name](WindowFeature& g) { g.fileOpened(name); });
    showCaption(true);
}

// Picks the loader by format: field files of this program, models and decks each have their own,
// and the rest go through loadFieldFile, which alone uses the second name. The result tells the
// callers whether to run their after-open steps.
bool TVireoForm::OpenDataFile(const QString& name, const QString& second) {
    const std::string file = nameBytes(name);
    const FileFormat f = formatForName(file);
    if (f == FileFormat::Vrd) {
        const bool loaded = LoadDataFile(name);
        enableCalculate(false);
        return loaded;
    }
    if (f == FileFormat::Wzk || isNecDeck(file))
        return OpenModelFile(name);
    std::string error;
    FieldFileInfo info;
    const bool ok = loadFieldFile(fieldStore(), file, nameBytes(second), error, &info);
    // The frequency has to be in NextLoadMHz before afterLoad runs, since afterLoad moves it to
    // ShownFieldMHz and clears it.
    if (ok && f == FileFormat::NecReport)
        NextLoadMHz = reportFileMHz(file);
    if (ok && f == FileFormat::OpenEms) {
        NextLoadMHz = info.mhz;
        NextLoadNote = QString::fromStdString(info.note);
    }
    if (ok)
        afterLoad();
    else
        showMessage(nameFromBytes(error)); // the file name in it as its bytes
    if (f == FileFormat::Csv) {
        enableCalculate(false);
    }
    return ok;
}

bool TVireoForm::LoadDataFile(const QString& name) {
    std::string error;
    if (!loadVrdFile(fieldStore(), nameBytes(name), error)) {
        showMessage(nameFromBytes(error)); // the file name in it as its bytes
        return false;
    }
    afterLoad(true);
    return true;
}

// Brings the controls, the engine and the features in line with a newly loaded store. The slice
// setup comes before the lists because they are built from the slice indices and the plane that it
// selects.
void TVireoForm::afterLoad(bool showPower) {
    ShownFieldMHz = NextLoadMHz;
    // Both pending values are used up here, so a later load that sets neither shows no frequency
    // or note of this one.
    NextLoadMHz.reset();
    ShownFieldNote = std::exchange(NextLoadNote, QString());
    forEachFeature([](WindowFeature& f) { f.fieldLoaded(); });
    FieldStore& s = fieldStore();
    double shown = 0;
    // The box is rewritten only when its text does not parse to the loaded power: "100.0" stays as
    // typed if the power is 100.
    if (showPower &&
        (!parseDouble(PowerCB->currentText().toStdString(), shown) || shown != s.power))
        PowerCB->setEditText(QString::fromStdString(formatGeneral(s.power)));
    SliceCB->setEnabled(true);

    UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());

    // Default slice selection.
    {
        // With signals blocked, setting the radio group to match the store is not taken for a
        // choice by the user.
        QSignalBlocker b(FielRG);
        FielRG->setItemIndex(s.currentIsH ? 1 : 0);
    }
    Engine->UnitText = CurrentUnitText();
    applySliceSetup();
    Engine->RefreshPlotFrame(s.currentIsH);
    rebuildLists();
    forEachFeature([](WindowFeature& f) { f.shownSetChanged(); });
}

// Entry a of each array belongs to axis a (0 = x, 1 = y, 2 = z), and index points into the store,
// so the loop sets the controls and the stored slice together.
void TVireoForm::applySliceSetup() {
    FieldStore& s = fieldStore();
    const SliceControlsSetup setup = computeSliceControls(s.currentGrid);
    QLabel* titles[3] = {SlXLb, SlYLb, SlZLb};
    QLabel* mins[3] = {XSlMinLb, YSlMinLb, ZSlMinLb};
    QLabel* maxs[3] = {XSlMaxLb, YSlMaxLb, ZSlMaxLb};
    TUpDown* minus[3] = {XSlMin, YSlMin, ZSlMin};
    TUpDown* plus[3] = {XSlPls, YSlPls, ZSlPls};
    QWidget* pans[3] = {XPan, YPan, ZPan};
    int32_t* index[3] = {&s.slice.x, &s.slice.y, &s.slice.z};
    for (int a = 0; a < 3; ++a) {
        const SliceAxisSetup& ax = setup.axis[std::size_t(a)];
        TTrackBar2* bar = sliceBar(a);
        // setRange may clamp the old value and signal the change: a bar at 40 given the range 0 to
        // 20 jumps to 20 first. The blockers last until the end of the pass and keep such passing
        // values from the handlers.
        QSignalBlocker b1(bar), b2(minus[a]), b3(plus[a]);
        // The range goes before the value, or the old range would clamp it: position 25 on a bar
        // still ending at 10 would become 10.
        bar->setRange(0, ax.barMax);
        bar->setValue(ax.position);
        bar->setTickInterval(ax.tickFrequency);
        bar->setEnabled(ax.enabled);
        *index[a] = ax.position;
        titles[a]->setText(QString::fromStdString(ax.label));
        titles[a]->adjustSize();
        mins[a]->setText(QString::fromStdString(ax.minLabel));
        mins[a]->adjustSize();
        maxs[a]->setText(QString::fromStdString(ax.maxLabel));
        maxs[a]->adjustSize();
        // Right-aligns the label with a margin of 2 pixels, so it must follow adjustSize: a label
        // 30 wide in a panel 200 wide goes to x = 168.
        maxs[a]->move(pans[a]->width() - maxs[a]->width() - 2, maxs[a]->y());
        minus[a]->setRange(0, ax.minusMax);
        minus[a]->setPosition(ax.position);
        plus[a]->setRange(0, ax.plusMax);
        plus[a]->setPosition(ax.position);
        minus[a]->setEnabled(ax.enabled);
        plus[a]->setEnabled(ax.enabled);
        pans[a]->setEnabled(ax.enabled);
    }
    // XYFRB is checked with its signals on, but FlatCB is cleared silently, so FieldAxis is set
    // here directly to leave the flat view (axis 0).
    if (!setup.flatEnabled) {
        XYFRB->setChecked(true);
        QSignalBlocker b(FlatCB);
        FlatCB->setChecked(false);
        FlatCB->setEnabled(false);
        Engine->FieldAxis = 1;
    } else {
        FlatCB->setEnabled(true);
    }
    if (s.cut != CutAxis::Z && !verticalCutPossible(s.currentGrid))
        s.cut = CutAxis::Z; // one level: nothing to cut vertically
    s.selectCutPlane();
    setEngineGrid();
}

// Call this after the cut and its plane are settled in the store. A Z cut also puts Plane back to
// its default layout, so that nothing set for a vertical cut stays in it.
void TVireoForm::setEngineGrid() {
    const FieldStore& s = fieldStore();
    if (s.cut == CutAxis::Z) {
        const ViewExtents& v = s.view;
        Engine->SetGrid(v.xStart, v.xStop, v.yStart, v.yStop, v.zStart, v.zStop, v.nx, v.ny, v.nz);
        Engine->Plane = PlaneLayout{};
    } else {
        Engine->SetPlane(planeExtents(s.currentGrid, s.cut), s.plane());
    }
}

void TVireoForm::showCut() {
    if (!Engine || m_closed)
        return;
    // Pending motion is settled before the plane and the engine's grid change.
    settleView();
    FieldStore& s = fieldStore();
    if (s.cut != CutAxis::Z && !verticalCutPossible(s.currentGrid))
        s.cut = CutAxis::Z;
    // Without data only the engine's grid follows the cut; there are no points to build lists
    // from.
    if (!s.anyLoaded) {
        setEngineGrid();
        return;
    }
    s.selectCutPlane();
    setEngineGrid();
    UpdateScaleExtremes(s, *Engine, SliceDataCB->isChecked());
    Engine->SetScaleRange(s.currentMin, s.currentMax);
    Engine->RefreshPlotFrame(s.currentIsH);
    rebuildLists();
    RedrawView();
    refreshReadout();
}

// Does not promise a redraw: settleView returns early when no motion ends and nothing is stale. So
// showCut calls RedrawView itself, and an open from the menu leaves it to DrawTimer.
void TVireoForm::rebuildLists() {
    m_motion->fullListsStale = false;
    m_motion->buildFullLists();
    settleView();
}

void TVireoForm::FileOpen1BeforeExecute(QFileDialog& dlg) {
    // Every type File > Open reads, then one filter per type.
    dlg.setNameFilters({ownText("FieldFilter", "Field files (*.vrd *.csv *.out *.nec *.wzk)"),
                        ownText("VrdFilter", "Vireo field files (*.vrd)"),
                        ownText("CsvTableFilter", "CSV tables (*.csv)"),
                        ownText("ReportFilter", "NEC-2 reports (*.out)"),
                        ownText("DeckFilter", "NEC-2 decks (*.nec)"),
                        ownText("ModelFilter", "Antenna models (*.wzk)"),
                        ownText("AllFilter", "All files (*)")});
    const QFileInfo remembered(RememberedFileName);
    if (RememberedFileName.isEmpty())
        return;
    // A remembered name without a suffix only gives the starting folder, which is its parent:
    // "/data/run" opens the dialog in "/data".
    if (remembered.suffix().isEmpty())
        dlg.setDirectory(remembered.absolutePath());
    else
        dlg.selectFile(RememberedFileName);
}

void TVireoForm::FileOpen1Execute() {
    QFileDialog dlg(this, ownText("OpenTip", "Open"));
    dlg.setObjectName("OpenDialog");
    dlg.setFileMode(QFileDialog::ExistingFile);
    FileOpen1BeforeExecute(dlg);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    FileOpen1Accept(existingName(dlg.selectedFiles().first()));
}

void TVireoForm::FileOpen1Accept(const QString& fileName, const QString& second) {
    // A file opened before the start timer fires takes the start file's place: the timer must
    // not open it a second time.
    StartTimer->stop();
    // One refusing feature cancels the open before the remembered names or the cursor change.
    for (const auto& f : m_features)
        if (!f->mayReplaceField())
            return;
    // Override cursors stack up, so this needs its restore below; no return may be added between
    // the two.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    update();
    RedrawView();
    RememberedFileName = fileName;
    StartupFileName = fileName;
    ResultFileName = programTempVrd();
    if (opensIntoSetup(fileName)) {
        OpenDataFile(fileName);
    } else if (OpenDataFile(RememberedFileName, second)) {
        forEachFeature([&fileName](WindowFeature& f) { f.fileOpened(fileName); });
        Save1->setEnabled(fieldStore().anyLoaded);
        showCaption(true);
    }
    QApplication::restoreOverrideCursor();
    DrawTimer->start();
}

// Draws the current state without turning the view: both angle steps are 0. In 2D mode it plots
// one line of the selected plane into Img's bitmap, a row along X or a column along Y.
void TVireoForm::RedrawView() {
    if (!Engine || m_closed)
        return;
    const FieldStore& s = fieldStore();
    if (!Mode2D) {
        Engine->DrawScene(0, 0, ZoomFactor);
        return;
    }
    if (!Img->isVisible())
        Img->show();
    if (SliceXRB->isChecked())
        Engine->PlotAlongX(&Img->bitmap, s.currentPoints(), planeIndices(s.cut, s.slice).row,
                           s.currentIsH);
    else
        Engine->PlotAlongY(&Img->bitmap, s.currentPoints(), planeIndices(s.cut, s.slice).col,
                           s.currentIsH);
    // The plot only changes the bitmap; the widget has to be asked to paint it.
    Img->update();
}

// Stops its timer, so each start gives one redraw; RepaintTimerTimer leaves its own running.
void TVireoForm::DrawTimerTimer() {
    DrawTimer->stop();
    RedrawView();
}

void TVireoForm::RepaintTimerTimer() {
    RedrawView();
}
