#pragma once
// A capability of the viewer beyond the main window's own controls, as the window sees it: the
// window holds a list of them and calls each at the hooks below, in the order of the list.
//
// To add a feature: a folder of its own under app/features/ with a class derived from
// WindowFeature, made with the FeatureHost it may use (featurehost.h) and given the hooks it
// needs; one line in the window's list (makeFeatures in app/window/vireoform_features.cpp)
// and one in app/features/CMakeLists.txt. A feature never includes the window's header: all it
// uses of the window is the host.

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

struct FieldPoint;
class TIniFile;

class WindowFeature : public QObject {
public:
    ~WindowFeature() override = default;

    // Once, after the window's menus and controls exist: the feature's items, controls and
    // connections. Items go where the host places them, so the list's order is the menus' order.
    virtual void build() {}
    // After build and whenever the language changes: the feature's texts in the chosen language.
    virtual void languageChanged() {}

    // The settings file at start (before build) and at close: the feature's own section.
    virtual void readSettings(const TIniFile&) {}
    virtual void writeSettings(TIniFile&) {}

    // A loader has just replaced the store's sets, before the views follow the new field.
    virtual void fieldLoaded() {}
    // The shown set is new (after a load, or E and H switched), the views show it.
    virtual void shownSetChanged() {}
    // A field file was opened by name (File > Open, a drop, the command line, Recent files).
    virtual void fileOpened(const QString&) {}
    // The field computed by a calculation is shown from `result`; `unsaved`: the temporary file.
    virtual void resultShown(const QString& /*result*/, bool /*unsaved*/) {}
    // The shown field was saved at `path`.
    virtual void fieldSaved(const QString&) {}
    // An antenna model or deck was opened for a calculation; the setup is about to run.
    virtual void modelOpened(const QString&) {}
    // The calculation setup was cancelled or its run failed: the field shown stays.
    virtual void calculationCancelled() {}
    // The window is asked to close: false keeps it open.
    virtual bool mayClose() { return true; }
    // Another field is about to replace the shown one (File > Open, a drop, Recent files, a new
    // calculation): false keeps the shown one.
    virtual bool mayReplaceField() { return true; }

    // The status-bar readout of a point: what the feature adds after the point's value.
    virtual QString readoutPart(const FieldPoint&) const { return {}; }
    // Something the readout shows may have changed (a slice, a scale, a redraw).
    virtual void refreshReadout() {}
};

// Calls `fn` for every feature of a list, in its order.
template <class Fn>
void eachFeature(const std::vector<std::unique_ptr<WindowFeature>>& list, Fn&& fn) {
    for (const auto& f : list)
        fn(*f);
}

// The feature of type F in a list of them, null when it holds none.
template <class F> F* findFeature(const std::vector<std::unique_ptr<WindowFeature>>& list) {
    for (const auto& f : list)
        if (auto* p = dynamic_cast<F*>(f.get()))
            return p;
    return nullptr;
}
