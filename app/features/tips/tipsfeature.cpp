// The hints and tooltips of the window's own items and controls, beyond the language files'
// window sections: looked up in the chosen language ("Vireo" section) and applied again on every
// change of language. The window's items and controls are found by their object names, the
// names the language files and the handlers know them by.
#include "tipsfeature.h"

#include "featurehost.h"

#include <QAction>
#include <QMainWindow>

#include <tuple>

void TipsFeature::languageChanged() {
    auto text = [this](const char* key, const char* english) { return m_host.text(key, english); };
    QMainWindow& w = m_host.window();
    auto item = [&w](const char* name) { return w.findChild<QAction*>(name); };
    QAction *FileOpen1 = item("FileOpen1"), *Open1 = item("Open1"), *SaveBild = item("SaveBild");
    {
        FileOpen1->setStatusTip(text("OpenHint", "Opens an existing file"));
        Open1->setStatusTip(FileOpen1->statusTip());
        FileOpen1->setToolTip(text("OpenTip", "Open"));
        SaveBild->setStatusTip(text("SaveBildHint", "Save image"));
        SaveBild->setToolTip(SaveBild->statusTip());

        // By object name: the window's controls, the text key, the English text.
        const std::tuple<const char*, const char*, const char*> tips[] = {
            {"FielRG", "TipField", "Field shown: electric (E) or magnetic (H)"},
            {"ScaleRG", "TipScale", "Scale: linear, dB below the maximum, or dBuV/m (dBuA/m)"},
            {"SliceCB", "TipProfile", "2D: the profile along one grid line of the slice"},
            {"SliceRegCB", "TipSlice", "Show the slice controls and the slice lines"},
            {"NormalCB", "TipNormal", "Linear scale up to the maximum itself (else a rounded top)"},
            {"SliceDataCB", "TipSliceData", "Scale by the selected Z slice only"},
            {"FlatCB", "TipFlat", "Draw the slice as a flat coloured plane at its height"},
            {"PowerCB", "TipPower", "Transmitter power of the data, in W"},
            {"SliceXRB", "TipAlongX", "Profile along X at the Y slice"},
            {"SliceYRB", "TipAlongY", "Profile along Y at the X slice"},
            {"CalcBtn", "TipCalculate", "Set up the grid and calculate the near field"},
            {"ZoomTB", "TipZoom", "Zoom (also the mouse wheel over the view)"},
            {"XSliceTB", "TipXSlice", "X slice (the line along Y)"},
            {"YSliceTB", "TipYSlice", "Y slice (the line along X)"},
            {"ZSliceTB", "TipZSlice", "Z slice: the plane shown"},
            {"XSlMin", "TipXPrevious", "Previous X slice"},
            {"XSlPls", "TipXNext", "Next X slice"},
            {"YSlMin", "TipYPrevious", "Previous Y slice"},
            {"YSlPls", "TipYNext", "Next Y slice"},
            {"ZSlMin", "TipZPrevious", "Previous Z slice"},
            {"ZSlPls", "TipZNext", "Next Z slice"},
            {"VRGLPan", "TipView",
             "Drag to turn the view, wheel to zoom; in \"2D Pattern\" or \"Flat\" a click moves "
             "the X and Y slices"},
        };
        for (const auto& [name, key, english] : tips)
            if (auto* control = w.findChild<QWidget*>(name))
                control->setToolTip(text(key, english));
        m_host.refreshReadout();
    }
}
