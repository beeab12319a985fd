// The main window as its features see it.
#include "windowhost.h"

#include "extremes.h"
#include "glpanel.h"
#include "uitext.h"
#include "viewmotion.h"
#include "vireoform.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTimer>

namespace {

// The item after `a` in its menu; null (the menu's end) for the last one.
QAction* nextOf(QMenu* m, QAction* a) {
    // For the last item, value() is past the end and gives null, with which insertAction()
    // appends. An item that is not in the menu has index -1, so the result would be the first
    // item.
    return m->actions().value(m->actions().indexOf(a) + 1);
}

} // namespace

QMainWindow& WindowHost::window() {
    return m_w;
}

// The window keeps ownership. The pointer can be null, which is why the methods below test Engine
// before using it.
TVRDRAW* WindowHost::engine() {
    return m_w.Engine.get();
}

FieldStore& WindowHost::store() {
    return fieldStore();
}

bool WindowHost::closed() const {
    return m_w.m_closed;
}

std::optional<double> WindowHost::fieldMHz() const {
    // The frequency the shown set carries (a report's run, a saved result's header) first.
    const FieldStore& s = fieldStore();
    // A frequency of zero or less counts as not given, and the window's own ShownFieldMHz is used
    // instead.
    if (s.anyLoaded && s.currentSet().loaded && s.currentSet().meta.frequencyMHz > 0)
        return s.currentSet().meta.frequencyMHz;
    return m_w.ShownFieldMHz;
}

QString WindowHost::fieldNote() const {
    return m_w.ShownFieldNote;
}

QString WindowHost::lastFileName() const {
    return m_w.RememberedFileName;
}

QMenu* WindowHost::menu(WindowMenu m) {
    switch (m) {
    case WindowMenu::File:
        return m_w.FileMenu;
    case WindowMenu::View:
        return m_w.ViewMenu;
    case WindowMenu::Scale:
        return m_w.ScaleMenu;
    case WindowMenu::Help:
        return m_w.HelpMenu;
    // Leaves the switch, as this menu is not part of the window's fixed ones and is made below.
    case WindowMenu::Field:
        break;
    }
    // Made at the first request, so the menu bar has no such menu until a feature asks for it;
    // later calls give the same one.
    if (!m_fieldMenu) {
        // Before Scale: the menu of what a point shows.
        m_fieldMenu = new QMenu("F&ield", m_w.menuBar());
        m_fieldMenu->setObjectName("FieldMenu");
        m_w.menuBar()->insertMenu(m_w.ScaleMenu->menuAction(), m_fieldMenu);
        QMenu* field = m_fieldMenu;
        // The callback captures the menu itself and not the host, so it does not use this object
        // when the language changes.
        onUiTexts(field, [field] { field->setTitle(uiText("Components", "Field", "F&ield")); });
    }
    return m_fieldMenu;
}

// The "After" places insert directly behind a fixed item. Of two items given the same such place,
// the later call therefore ends up above the earlier one: after A and then B the menu shows B, A.
void WindowHost::place(QAction* item, MenuPlace where) {
    switch (where) {
    case MenuPlace::AfterSave:
        m_w.FileMenu->insertAction(nextOf(m_w.FileMenu, m_w.Save1), item);
        return;
    case MenuPlace::AfterSaveImage:
        m_w.FileMenu->insertAction(nextOf(m_w.FileMenu, m_w.SaveBild), item);
        return;
    case MenuPlace::BeforeExit: {
        const QList<QAction*> file = m_w.FileMenu->actions();
        // Inserts ahead of the entry just above Close1, so that entry stays next to it. Repeated
        // calls keep their order here: A and then B gives A, B. Were Close1 the first entry, the
        // position would be null and the item would go to the end.
        m_w.FileMenu->insertAction(file.value(file.indexOf(m_w.Close1) - 1), item);
        return;
    }
    case MenuPlace::AfterViewModes:
        m_w.ViewMenu->insertAction(nextOf(m_w.ViewMenu, m_w.Vp3), item);
        return;
    case MenuPlace::AfterViewSwitches:
        m_w.ViewMenu->insertAction(nextOf(m_w.ViewMenu, m_w.VDigit), item);
        return;
    case MenuPlace::AfterScales:
        m_w.ScaleMenu->insertAction(nextOf(m_w.ScaleMenu, m_w.dBuV1), item);
        return;
    }
}

TRadioGroup& WindowHost::fieldChoice() {
    return *m_w.FielRG;
}

TRadioGroup& WindowHost::scaleChoice() {
    return *m_w.ScaleRG;
}

std::array<QAction*, 3> WindowHost::scaleItems() {
    return {m_w.Linear1, m_w.dB1, m_w.dBuV1};
}

// The same two controls that ScaleRGClick enables by the scale, so the next run of that handler
// replaces what is set here.
void WindowHost::enableLinearTop(bool on) {
    m_w.NormalCB->setEnabled(on);
    m_w.Set2->setEnabled(on);
}

QWidget& WindowHost::viewArea() {
    return *m_w.Central;
}

QWidget& WindowHost::slicePanel() {
    return *m_w.SlicePan;
}

GLPanel& WindowHost::viewPanel() {
    return *m_w.VRGLPan;
}

QWidget& WindowHost::plotPanel() {
    return *m_w.Img;
}

// The axis counts from 0 for X. Callers must be ready for null, as the step button handlers are.
TTrackBar2* WindowHost::sliceBar(int axis) {
    return m_w.sliceBar(axis);
}

TTrackBar2* WindowHost::zoomBar() {
    return m_w.ZoomTB;
}

bool WindowHost::profileShown() const {
    return m_w.Mode2D;
}

// Tells the state of the button even in 3D; it describes the picture only while profileShown() is
// true.
bool WindowHost::profileAlongX() const {
    return m_w.SliceXRB->isChecked();
}

double WindowHost::zoomFactor() const {
    return m_w.ZoomFactor;
}

void WindowHost::setCameraAngles(double elevation, double azimuth) {
    if (!m_w.Engine)
        return;
    // Mode 1 shows fixed angles, so new ones go to the kept pair and appear when Vp1Click leaves
    // that mode. Writing them to the engine would turn the fixed view, and they would be lost on
    // leaving it.
    if (m_w.Engine->ViewMode == 1) {
        m_w.SavedElevation = elevation;
        m_w.SavedAzimuth = azimuth;
    } else {
        m_w.Engine->Elevation = elevation;
        m_w.Engine->Azimuth = azimuth;
    }
}

void WindowHost::updateScaleEnds() {
    if (m_w.Engine)
        UpdateScaleExtremes(fieldStore(), *m_w.Engine, m_w.SliceDataCB->isChecked());
}

// The scale ends come first, since the plot frame and the lists are drawn to them; the redraw
// comes last, when both are new.
void WindowHost::rescaleViews() {
    if (!m_w.Engine)
        return;
    updateScaleEnds();
    m_w.Engine->RefreshPlotFrame(fieldStore().currentIsH);
    m_w.rebuildLists();
    m_w.RedrawView();
}

// Runs the handler directly, so the scale is applied again even when the chosen entry has not
// changed.
void WindowHost::showChosenScale() {
    m_w.ScaleRGClick();
}

void WindowHost::rebuildLists() {
    m_w.rebuildLists();
}

void WindowHost::showCut() {
    m_w.showCut();
}

void WindowHost::settleView() {
    m_w.settleView();
}

void WindowHost::redraw() {
    m_w.RedrawView();
}

// After closing the timer is not started again, so a late request from a feature causes no
// drawing.
void WindowHost::redrawSoon() {
    if (!m_w.m_closed)
        m_w.DrawTimer->start();
}

void WindowHost::drawMoving() {
    if (!m_w.Engine || m_w.m_closed)
        return;
    // As while the view turns: the reduced lists now, the full ones once it stops.
    m_w.m_motion->fullListsStale = true;
    m_w.Engine->RefreshMotion();
    m_w.m_motion->follow();
    m_w.RedrawView();
}

QImage WindowHost::viewPanelImage() {
    // A pending draw is stopped and the view settled before the picture is taken, so that it does
    // not show the reduced lists of a turning view. RedrawView() then brings the panel up to date.
    m_w.DrawTimer->stop();
    m_w.settleView();
    m_w.RedrawView();
    // copy() detaches the 2D picture from the panel's bitmap, so later drawing does not change the
    // image handed out.
    QImage shot =
        m_w.SliceCB->isChecked() ? m_w.Img->bitmap.copy() : m_w.VRGLPan->grabFramebuffer();
    // Started again because the stop above may have dropped a draw that was waiting.
    m_w.DrawTimer->start();
    return shot;
}

void WindowHost::showMessage(const QString& text) {
    m_w.showMessage(text);
}

bool WindowHost::runDialog(QDialog& dialog) {
    return m_w.runDialog(dialog);
}

// The same rule as in confirmCloseWithResult: quiet mode alone suppresses questions, but with
// ExecDialog set they are asked, as it supplies the answers.
bool WindowHost::asksQuestions() const {
    return !(m_w.QuietMessages && !m_w.ExecDialog);
}

QString WindowHost::text(const char* key, const char* english, const QStringList& args) {
    return TVireoForm::ownText(key, english, args);
}

void WindowHost::openFile(const QString& name) {
    m_w.FileOpen1Accept(name);
}

void WindowHost::openFieldPair(const QString& first, const QString& second) {
    m_w.FileOpen1Accept(first, second);
}

QString WindowHost::languageName() const {
    return m_w.currentLanguageName();
}

void WindowHost::openHelpPage(bool russian) {
    m_w.openHelpPage(russian ? m_w.HelpPageRus : m_w.HelpPageEng);
}

// Passes the path to the features alone; the window title and ResultUnsaved are changed by
// TVireoForm::noteFieldSaved.
void WindowHost::fieldSaved(const QString& path) {
    m_w.forEachFeature([&path](WindowFeature& f) { f.fieldSaved(path); });
}

// Parts are joined in the order of m_features with nothing between them, so a part must bring its
// own separator. A feature with nothing to say returns an empty text.
QString WindowHost::readoutParts(const FieldPoint& p) {
    QString text;
    for (const auto& f : m_w.m_features)
        text += f->readoutPart(p);
    return text;
}

void WindowHost::refreshReadout() {
    m_w.refreshReadout();
}
