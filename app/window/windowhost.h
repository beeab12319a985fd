/*
 * Adapts TVireoForm to the FeatureHost interface, so a feature can drive the menus, panels, scale
 * and redraws without including the form's header. Calls arrive through the overrides, with the
 * form held by reference. The shown quantity is state of the host itself, shared by everything
 * that asks for it.
 */
#pragma once
// The main window as its features see it: the host each feature is made with.

#include "featurehost.h"

class TVireoForm;

class WindowHost : public FeatureHost {
public:
    // Binds the form by reference for the host's whole life, so the form must outlive it.
    explicit WindowHost(TVireoForm& w) : m_w(w) {}

    QMainWindow& window() override;
    TVRDRAW* engine() override;
    FieldStore& store() override;
    bool closed() const override;
    // Hands out the one stored object, not a copy, so a change made by one caller is seen by the
    // next.
    ShownQuantity& quantity() override { return m_quantity; }
    // Can be empty, so test the result before reading it.
    std::optional<double> fieldMHz() const override;
    QString fieldNote() const override;
    QString lastFileName() const override;

    QMenu* menu(WindowMenu m) override;
    void place(QAction* item, MenuPlace where) override;

    TRadioGroup& fieldChoice() override;
    TRadioGroup& scaleChoice() override;
    std::array<QAction*, 3> scaleItems() override;
    void enableLinearTop(bool on) override;
    QWidget& viewArea() override;
    QWidget& slicePanel() override;
    GLPanel& viewPanel() override;
    QWidget& plotPanel() override;
    // Axis 0 is X and 1 is Y: an X–Z cut steps along Y, so its bar is sliceBar(1).
    TTrackBar2* sliceBar(int axis) override;
    TTrackBar2* zoomBar() override;
    bool profileShown() const override;
    bool profileAlongX() const override;
    double zoomFactor() const override;
    void setCameraAngles(double elevation, double azimuth) override;

    void updateScaleEnds() override;
    void rescaleViews() override;
    void showChosenScale() override;
    void rebuildLists() override;
    void showCut() override;
    void settleView() override;
    void redraw() override;
    void redrawSoon() override;
    void drawMoving() override;
    QImage viewPanelImage() override;

    void showMessage(const QString& text) override;
    bool runDialog(QDialog& dialog) override;
    bool asksQuestions() const override;
    QString text(const char* key, const char* english, const QStringList& args = {}) override;
    void openFile(const QString& name) override;
    void openFieldPair(const QString& first, const QString& second) override;
    QString languageName() const override;
    void openHelpPage(bool russian) override;

    void fieldSaved(const QString& path) override;
    QString readoutParts(const FieldPoint& p) override;
    void refreshReadout() override;

private:
    TVireoForm& m_w;
    ShownQuantity m_quantity;
    // Starts null, so check it before use.
    QMenu* m_fieldMenu = nullptr;
};
