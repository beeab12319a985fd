#pragma once
// What a feature may use of the main window. The window hands one host to every feature it
// makes; tests hand a stand-in. Keep it to what the features need: a feature that wants more
// of the window adds one function here, named after what it is in the viewer, not after the
// window's member it happens to reach.

#include "shownquantity.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class GLPanel;
class QAction;
class QDialog;
class QImage;
class QMainWindow;
class QMenu;
class QWidget;
class TRadioGroup;
class TTrackBar2;
class TVRDRAW;
struct FieldPoint;
struct FieldStore;

// The window's menus that features add to; the Field menu is made when first asked for.
enum class WindowMenu { File, View, Scale, Field, Help };

// Where an item goes in the window's menus. Each place is right after (or, for BeforeExit,
// right before) one of the window's own items: of two items put in one place, the later
// stands first.
enum class MenuPlace {
    AfterSave,         // File, after the (hidden) Save
    AfterSaveImage,    // File, after "Save image..."
    BeforeExit,        // File, before the separator above Exit (in the order put there)
    AfterViewModes,    // View, after the three view modes
    AfterViewSwitches, // View, after "Digits on the grid"
    AfterScales,       // Scale, after the scale items
};

class FeatureHost {
public:
    virtual ~FeatureHost() = default;

    // --- the window, its engine and its data ---
    // The main window: the parent of dialogs and items, its menu bar, status bar and caption.
    virtual QMainWindow& window() = 0;
    // The drawing engine; null once the window has closed.
    virtual TVRDRAW* engine() = 0;
    virtual FieldStore& store() = 0;
    // The window is closing or closed: nothing may draw any more.
    virtual bool closed() const = 0;
    // What the points of the views show besides their magnitude.
    virtual ShownQuantity& quantity() = 0;
    // The frequency of the shown field, MHz, when it has one (a NEC report's, a deck's run).
    virtual std::optional<double> fieldMHz() const = 0;
    // What the load said of the shown field beyond its points ("resampled to 10 mm"), or empty.
    virtual QString fieldNote() const { return {}; }
    // The file opened last, whose folder file dialogs start in.
    virtual QString lastFileName() const = 0;

    // --- menus ---
    virtual QMenu* menu(WindowMenu m) = 0;
    virtual void place(QAction* item, MenuPlace where) = 0;

    // --- the window's own controls that features follow or set ---
    virtual TRadioGroup& fieldChoice() = 0; // E or H
    virtual TRadioGroup& scaleChoice() = 0; // Lin, dB, dBuV
    // Scale > Linear, dB, dBuV.
    virtual std::array<QAction*, 3> scaleItems() = 0;
    // The linear scale's "Normal./Auto" box and its item, enabled or not.
    virtual void enableLinearTop(bool on) = 0;
    // The client area, the slice panel at its left, the 3D view and the 2D plot over it.
    virtual QWidget& viewArea() = 0;
    virtual QWidget& slicePanel() = 0;
    virtual GLPanel& viewPanel() = 0;
    virtual QWidget& plotPanel() = 0;
    // The slice bar of an axis (0 X, 1 Y, 2 Z), and the zoom bar.
    virtual TTrackBar2* sliceBar(int axis) = 0;
    virtual TTrackBar2* zoomBar() = 0;
    // The 2D profile is shown in place of the 3D view; it runs along X (else along Y).
    virtual bool profileShown() const = 0;
    virtual bool profileAlongX() const = 0;
    virtual double zoomFactor() const = 0;
    // The camera's angles; in "2D Pattern", which keeps looking from above, the ones it goes
    // back to when left.
    virtual void setCameraAngles(double elevation, double azimuth) = 0;

    // --- drawing ---
    // The scale ends of the shown values, with the window's "Selected slice" choice.
    virtual void updateScaleEnds() = 0;
    // The views follow a change of the shown values: scale ends, plot frame, lists, picture.
    virtual void rescaleViews() = 0;
    // The scale the window's choice gives, its unit, lists and plot frame.
    virtual void showChosenScale() = 0;
    virtual void rebuildLists() = 0;
    // The views follow a new cut (the store's `cut`): its plane, box, scale ends, lists and
    // picture; a vertical cut of a grid of one Z level falls back to the level.
    virtual void showCut() = 0;
    // The still picture at once (see the window's settleView).
    virtual void settleView() = 0;
    virtual void redraw() = 0;
    // A redraw once the events waiting now are handled.
    virtual void redrawSoon() = 0;
    // A frame of a change that goes on (an animation, a bar held): drawn as while the view
    // turns, the full picture once it stops.
    virtual void drawMoving() = 0;
    // The view panel's picture as shown: the 3D frame, or the 2D plot.
    virtual QImage viewPanelImage() = 0;

    // --- the user ---
    // A message box, or the message recorded when the window's messages are quiet (tests).
    virtual void showMessage(const QString& text) = 0;
    // Runs a prepared dialog (tests answer it); true when accepted.
    virtual bool runDialog(QDialog& dialog) = 0;
    // A question may be put to the user (not in tests that answer none).
    virtual bool asksQuestions() const = 0;
    // A text of the window's own in the chosen language, with %1... filled.
    virtual QString text(const char* key, const char* english, const QStringList& args = {}) = 0;
    // Opens a field file as File > Open does.
    virtual void openFile(const QString& name) = 0;
    // Opens two files of one field (an openEMS E dump and its H dump) as one.
    virtual void openFieldPair(const QString& first, const QString&) { openFile(first); }
    // The name of the chosen language ("English" when none is), and the Russian or English
    // help page opened as Help > Online opens it.
    virtual QString languageName() const = 0;
    virtual void openHelpPage(bool russian) = 0;

    // --- what features tell each other through the window ---
    // The shown field was saved at `path`: every feature hears of it.
    virtual void fieldSaved(const QString& path) = 0;
    // What every feature adds to the readout of a point, in the list's order.
    virtual QString readoutParts(const FieldPoint& p) = 0;
    virtual void refreshReadout() = 0;
};
