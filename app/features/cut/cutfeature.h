#pragma once
// View > "Cut": which plane of the grid the views show, the horizontal level (the default) or a
// vertical X–Z or Y–Z plane through the Y or X slice; its settings section ("Cut").

#include "plane.h"
#include "windowfeature.h"

#include <array>

class FeatureHost;
class QAction;
class QMenu;

class CutFeature : public WindowFeature {
public:
    explicit CutFeature(FeatureHost& host) : m_host(host) {}

    QMenu* CutMenu = nullptr;
    // "Horizontal (Z)", "Vertical, X–Z (through Y)", "Vertical, Y–Z (through X)".
    std::array<QAction*, 3> CutItems{};
    // The user's choice: shown at once where the grid has more than one Z level, else kept
    // for the next field that has.
    void chooseCut(CutAxis cut);
    CutAxis chosenCut() const { return m_chosen; }

    void build() override;
    void languageChanged() override;
    void readSettings(const TIniFile& ini) override;
    void writeSettings(TIniFile& ini) override;
    void fieldLoaded() override;
    void shownSetChanged() override;

private:
    FeatureHost& m_host;
    CutAxis m_chosen = CutAxis::Z;
    void showItems(); // checks the shown cut; vertical items only for more than one level
};
