#pragma once
// The antenna's wires in the scene (View > "Antenna", File > "Show antenna..."): a deck's or a
// model's, drawn with the field, and the distance to the nearest wire in the readout.

#include "windowfeature.h"
#include "wires.h"

#include <QString>

#include <optional>
#include <vector>

class FeatureHost;
class QAction;

class AntennaFeature : public WindowFeature {
public:
    explicit AntennaFeature(FeatureHost& host) : m_host(host) {}

    QAction *Antenna1 = nullptr, *ShowAntenna1 = nullptr;
    // Draws the wires of a deck or model beside the field; false (and the reader's message,
    // nothing changed) when it does not read.
    bool showAntennaFile(const QString& name, bool report = true);
    void clearAntenna();
    void ShowAntenna1Click(); // the file dialog, then showAntennaFile
    void Antenna1Click();
    QString AntennaFile;            // the deck or model whose wires are shown; empty: none
    QString Nec2cProgram = "nec2c"; // segments a deck's geometry

    void build() override;
    // A new field: the wires go unless they belong to it.
    void fieldLoaded() override;
    // The wires of the model opened for a calculation stay for its result; cancelled over a
    // field shown, the field keeps the wires (or none) it had.
    void modelOpened(const QString& name) override;
    void calculationCancelled() override;
    // The distance to the nearest wire.
    QString readoutPart(const FieldPoint& p) const override;

private:
    FeatureHost& m_host;
    bool m_antennaKept = false; // the wires of the model just opened stay for its result
    // What the shown field had before a model was opened for a calculation.
    struct Shown {
        QString file;
        std::vector<WireLine> wires;
        bool show = false, enabled = false;
    };
    std::optional<Shown> m_beforeModel;
};
