#pragma once
// Everyday use of the view: the status-bar readout of the point under the mouse or of the
// slice, the click that moves the X and Y slices there, the wheel zoom, View > "Reset view"
// (Home), and the sliders' own Home and End keys.

#include "windowfeature.h"

#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

class FeatureHost;
class QAction;
class QLabel;
class QWidget;
class ReadoutPanel;

class ReadoutFeature : public WindowFeature {
public:
    explicit ReadoutFeature(FeatureHost& host) : m_host(host) {}

    QLabel* ReadoutLb = nullptr;   // the status bar's text
    QAction* ResetView1 = nullptr; // View > "Reset view" (Home)
    void ResetView1Click();
    // View > "Readout": the whole readout in a window of its own (section "Readout", Shown).
    QAction* Readout1 = nullptr;
    ReadoutPanel* Panel = nullptr; // made when first shown
    void Readout1Click();
    // The grid point (ix, iy) of the current plane under a position of the 3D view in the views
    // seen from above ("2D Pattern", "Flat"); none elsewhere or off the grid.
    std::optional<std::pair<int32_t, int32_t>> gridPointAt(QPointF panelPos) const;

    void build() override;
    void languageChanged() override;
    void refreshReadout() override;
    void readSettings(const TIniFile& ini) override;
    void writeSettings(TIniFile& ini) override;

protected:
    // Mouse, wheel and key events of the panels and sliders; true: consumed.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    FeatureHost& m_host;
    QWidget* m_pointerOn = nullptr; // the 3D view or the 2D plot while the mouse is over it
    QPointF m_pointerPos, m_pressPos;
    bool m_pressed = false;
    int m_wheelAngle = 0;          // wheel angle not yet turned into zoom steps
    const void* m_maxOf = nullptr; // points whose maximum m_maxIndex holds
    std::size_t m_maxSize = 0;
    std::optional<std::size_t> m_maxIndex;
    bool m_showPanelAtStart = false; // the settings had the panel shown: once the window shows
};
