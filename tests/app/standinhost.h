/*
 * Gives a feature real Qt menus and widgets to work on in a window that the class itself never
 * shows, and keeps a record of part of what the feature does. The constructor lays out the menus
 * in a fixed order, and place() finds its insertion points from the items made there. A test sets
 * store_, mhz and answer, runs the feature, then reads messages and the counters. Scale and camera
 * calls write straight into the engine, while redraw() and its like add to a counter and paint
 * nothing. A QApplication has to exist before an object is made, as with any widget.
 */
#pragma once
// A stand-in for the main window as its features see it: real menus, choices and panels of
// its own, an engine without a GL context, a store of its own, and a record of what the
// feature asked of it. Features are tested against it without a window.

#include "featurehost.h"
#include "fieldstore.h"
#include "glpanel.h"
#include "vrdraw.h"
#include "widgets.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <memory>

class StandInHost : public FeatureHost {
public:
    StandInHost() {
        // The order of the items matters: place() looks for the neighbours of Save, Save image and
        // Exit, and expects the separator to stand right before Exit.
        m_file = m_window.menuBar()->addMenu("File");
        m_save = m_file->addAction("Save");
        m_saveImage = m_file->addAction("Save image...");
        m_file->addSeparator();
        m_exit = m_file->addAction("Exit");
        m_view = m_window.menuBar()->addMenu("View");
        // The last name in this list becomes m_modes.back(), behind which AfterViewModes inserts,
        // so a mode added later belongs inside the list.
        for (const char* name : {"3D Pattern", "2D Pattern", "3D Grid"})
            m_modes.push_back(m_view->addAction(name));
        m_view->addSeparator();
        m_digits = m_view->addAction("Digits on the grid");
        m_scale = m_window.menuBar()->addMenu("Scale");
        // An action group is exclusive by default: checking one scale item unchecks the other two.
        auto* group = new QActionGroup(&m_window);
        for (QAction*& a : m_scaleItems) {
            a = m_scale->addAction(QString());
            a->setCheckable(true);
            group->addAction(a);
        }
        // Item 1 agrees with the radio group below, which also starts at index 1, so menu and
        // choice begin in the same state.
        m_scaleItems[1]->setChecked(true);
        m_scale->addSeparator();
        m_linearTop = m_scale->addAction("Nomalized/Auto");
        m_help = m_window.menuBar()->addMenu("Help");
        m_fieldChoice = new TRadioGroup("Field", {"E", "H"}, 1, &m_window);
        m_fieldChoice->setItemIndex(0);
        m_scaleChoice = new TRadioGroup("Scale", {"Lin", "dB", "dBuV"}, 2, &m_window);
        m_scaleChoice->setItemIndex(1);
        m_area = new QWidget(&m_window);
        m_slicePanel = new QWidget(m_area);
        m_viewPanel = new GLPanel(m_area);
        m_plotPanel = new QWidget(m_area);
        // All four bars are made alike; only their index tells them apart: 0 to 2 are the slice
        // axes, 3 is the zoom.
        for (auto& bar : m_bars)
            bar = new TTrackBar2(m_area);
        m_engine = std::make_unique<TVRDRAW>();
    }

    // --- what the tests set and read ---
    FieldStore store_;
    std::optional<double> mhz;
    // Called with the dialog in place of running it; its result is what the feature gets back from
    // runDialog().
    std::function<bool(QDialog&)> answer; // none: every dialog is cancelled
    QStringList messages;
    // Plain running totals that nothing here resets: a test that looks at one step compares the
    // values before and after it.
    int listsBuilt = 0, redraws = 0, chosenScales = 0, readouts = 0;
    QAction* scaleItem(int i) const { return m_scaleItems[std::size_t(i)]; }

    QMainWindow& window() override { return m_window; }
    TVRDRAW* engine() override { return m_engine.get(); }
    FieldStore& store() override { return store_; }
    bool closed() const override { return false; }
    ShownQuantity& quantity() override { return m_quantity; }
    std::optional<double> fieldMHz() const override { return mhz; }
    QString lastFileName() const override { return {}; }

    QMenu* menu(WindowMenu m) override {
        switch (m) {
        case WindowMenu::File:
            return m_file;
        case WindowMenu::View:
            return m_view;
        case WindowMenu::Scale:
            return m_scale;
        case WindowMenu::Help:
            return m_help;
        case WindowMenu::Field:
            break;
        }
        // The Field menu is made at the first request and kept, so later requests get the same
        // one. A feature that never asks leaves the menu bar without it; when made, it stands
        // after Help.
        if (!m_field)
            m_field = m_window.menuBar()->addMenu("Field");
        return m_field;
    }
    // Inserts the item next to a fixed neighbour. For the After places a later item lands before
    // an earlier one: placing A and then B after Save gives Save, B, A. BeforeExit keeps the order
    // of the calls instead.
    void place(QAction* item, MenuPlace where) override {
        auto after = [](QMenu* m, QAction* a) {
            // value() gives null past the end of the list, and insertAction() with a null
            // neighbour appends, so an anchor that is the last item of its menu works too.
            return m->actions().value(m->actions().indexOf(a) + 1);
        };
        switch (where) {
        case MenuPlace::AfterSave:
            return m_file->insertAction(after(m_file, m_save), item);
        case MenuPlace::AfterSaveImage:
            return m_file->insertAction(after(m_file, m_saveImage), item);
        case MenuPlace::BeforeExit:
            // The neighbour is the separator, not Exit: with Save, Save image, separator, Exit,
            // Exit has index 3 and the item goes in before index 2, which keeps Exit alone below
            // the line.
            return m_file->insertAction(
                m_file->actions().value(m_file->actions().indexOf(m_exit) - 1), item);
        case MenuPlace::AfterViewModes:
            return m_view->insertAction(after(m_view, m_modes.back()), item);
        case MenuPlace::AfterViewSwitches:
            return m_view->insertAction(after(m_view, m_digits), item);
        case MenuPlace::AfterScales:
            return m_scale->insertAction(after(m_scale, m_scaleItems[2]), item);
        }
    }

    TRadioGroup& fieldChoice() override { return *m_fieldChoice; }
    TRadioGroup& scaleChoice() override { return *m_scaleChoice; }
    std::array<QAction*, 3> scaleItems() override { return m_scaleItems; }
    void enableLinearTop(bool on) override { m_linearTop->setEnabled(on); }
    bool linearTopEnabled() const { return m_linearTop->isEnabled(); }
    QWidget& viewArea() override { return *m_area; }
    QWidget& slicePanel() override { return *m_slicePanel; }
    GLPanel& viewPanel() override { return *m_viewPanel; }
    QWidget& plotPanel() override { return *m_plotPanel; }
    // The axis must be 0, 1 or 2; index 3 of the same array is the zoom bar, and the index is not
    // checked.
    TTrackBar2* sliceBar(int axis) override { return m_bars[std::size_t(axis)]; }
    TTrackBar2* zoomBar() override { return m_bars[3]; }
    bool profileShown() const override { return false; }
    bool profileAlongX() const override { return true; }
    double zoomFactor() const override { return 1; }
    void setCameraAngles(double elevation, double azimuth) override {
        m_engine->Elevation = elevation;
        m_engine->Azimuth = azimuth;
    }

    void updateScaleEnds() override {}
    // Counts as both a list build and a redraw, so rescaleViews() followed by redraw() leaves
    // listsBuilt at 1 and redraws at 2.
    void rescaleViews() override {
        ++listsBuilt;
        ++redraws;
    }
    // The scale of the choice, as the window gives it: no rule, the radio group's mode.
    void showChosenScale() override {
        // Counted apart from the lists and redraws: neither listsBuilt nor redraws changes here.
        ++chosenScales;
        m_engine->ScaleMode = m_scaleChoice->itemIndex();
        m_engine->UnitText = "dB";
    }
    void rebuildLists() override { ++listsBuilt; }
    void showCut() override { ++listsBuilt; }
    void settleView() override {}
    void redraw() override { ++redraws; }
    void redrawSoon() override {}
    void drawMoving() override { ++redraws; }
    QImage viewPanelImage() override { return {}; }

    void showMessage(const QString& text) override { messages << text; }
    // The dialog is never executed: without an answer the result is false at once, otherwise the
    // function may fill in the dialog's controls before it returns.
    bool runDialog(QDialog& dialog) override { return answer && answer(dialog); }
    bool asksQuestions() const override { return bool(answer); }
    QString text(const char*, const char* english, const QStringList& args = {}) override {
        QString t = QString::fromUtf8(english);
        // Each arg() call replaces the lowest numbered marker left, so "%1 of %2" with 3 and 7
        // becomes "3 of 7". The key is ignored and the English text is used.
        for (const QString& a : args)
            t = t.arg(a);
        return t;
    }
    void openFile(const QString&) override {}
    QString languageName() const override { return "English"; }
    void openHelpPage(bool) override {}

    void fieldSaved(const QString&) override {}
    QString readoutParts(const FieldPoint&) override { return {}; }
    void refreshReadout() override { ++readouts; }

private:
    // Owns, through Qt's parent links, the menus, choices, panels and bars that the raw pointers
    // below refer to. Being declared first, it is destroyed after the engine and the other private
    // members.
    QMainWindow m_window;
    QMenu *m_file = nullptr, *m_view = nullptr, *m_scale = nullptr, *m_help = nullptr,
          *m_field = nullptr;
    QAction *m_save = nullptr, *m_saveImage = nullptr, *m_exit = nullptr, *m_digits = nullptr,
            *m_linearTop = nullptr;
    std::vector<QAction*> m_modes;
    std::array<QAction*, 3> m_scaleItems{};
    TRadioGroup *m_fieldChoice = nullptr, *m_scaleChoice = nullptr;
    QWidget *m_area = nullptr, *m_slicePanel = nullptr, *m_plotPanel = nullptr;
    GLPanel* m_viewPanel = nullptr;
    std::array<TTrackBar2*, 4> m_bars{};
    std::unique_ptr<TVRDRAW> m_engine;
    ShownQuantity m_quantity;
};
