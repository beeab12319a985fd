// Scale > "Exposure...", the field in percent of the reference levels of an exposure standard,
// with its readout and its settings.
#include "exposurefeature.h"

#include "cutexposure.h"
#include "exposure.h"
#include "featurehost.h"
#include "fieldcompare.h"
#include "fieldstore.h"
#include "grid.h"
#include "inifile.h"
#include "numfmt.h"
#include "uitext.h"
#include "vrdraw.h"
#include "widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kSection = "Exposure";

// How the grids of the loaded E and H sets differ; empty when they agree or one is missing.
std::string eAndHGridDifference(const FieldStore& s) {
    if (!s.e.loaded || !s.h.loaded)
        return {};
    return gridMismatch(s.e.grid, s.h.grid, "for E", "for H");
}

QString exText(const char* key, const char* english) {
    return uiText(kSection, key, english);
}

const ExposureRule* asExposure(const std::shared_ptr<const PointValueRule>& r) {
    return static_cast<const ExposureRule*>(r.get());
}

} // namespace

void ExposureFeature::build() {
    Exposure1 = new QAction(&m_host.window());
    Exposure1->setObjectName("Exposure1");
    Exposure1->setCheckable(true);
    m_host.place(Exposure1, MenuPlace::AfterScales);
    connect(Exposure1, &QAction::triggered, this, &ExposureFeature::Exposure1Click);
    // Lin, dB and dBuV leave the exposure scale, also when their item is the checked one.
    for (QAction* a : m_host.scaleItems())
        connect(a, &QAction::triggered, this, [this] { leaveExposure(); });
    TRadioGroup& scale = m_host.scaleChoice();
    for (int i = 0; i < scale.count(); ++i)
        connect(scale.button(i), &QAbstractButton::clicked, this, [this] { leaveExposure(); });
}

void ExposureFeature::languageChanged() {
    m_exposureCacheOf = nullptr; // the readout in the new language
    Exposure1->setText(exText("Menu", "Exposure..."));
    Exposure1->setStatusTip(
        exText("MenuTip", "Shows the field in percent of the reference levels of a standard"));
}

void ExposureFeature::Exposure1Click() {
    Exposure1->setChecked(exposureOn()); // checked by the scale, not by the click
    const FieldStore& s = m_host.store();
    const std::optional<double> ShownFieldMHz = m_host.fieldMHz();
    QDialog dlg(&m_host.window());
    dlg.setObjectName("ExposureDialog");
    dlg.setWindowTitle(exText("Title", "Exposure"));
    auto* standard = new QComboBox(&dlg);
    standard->setObjectName("StandardCB");
    for (int i = 0; i < 3; ++i)
        standard->addItem(exposureStandardTitle(ExposureStandard(i)));
    auto* people = new QComboBox(&dlg);
    people->setObjectName("PeopleCB");
    people->addItems({exText("Public", "General public"), exText("Occupational", "Occupational")});
    auto* frequency = new QLineEdit(&dlg);
    frequency->setObjectName("FrequencyEd");
    auto* fields = new QComboBox(&dlg);
    fields->setObjectName("FieldsCB");
    fields->addItems({"E", "H", exText("Both", "E and H (the larger quotient)")});
    auto* problem = new QLabel(&dlg);
    problem->setObjectName("ProblemLb");
    problem->setWordWrap(true);
    auto* source = new QLabel(&dlg);
    source->setObjectName("SourceLb");

    ExposureSetup preset = exposureOn() ? m_exposureShown : ExposureChoice;
    if (ShownFieldMHz)
        preset.mhz = *ShownFieldMHz;
    if (!(s.e.loaded && s.h.loaded))
        preset.fields = s.h.loaded ? 1 : 0;
    standard->setCurrentIndex(std::clamp(preset.standard, 0, 2));
    people->setCurrentIndex(std::clamp(preset.people, 0, 1));
    fields->setCurrentIndex(std::clamp(preset.fields, 0, 2));
    frequency->setText(QString::fromStdString(formatGeneral(preset.mhz)));
    source->setText(ShownFieldMHz ? exText("FromField", "The frequency of the shown field.")
                                  : exText("FromUser", "The field has no frequency: give it."));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    const std::string gridDifference = eAndHGridDifference(s);
    const bool sameGrid = s.e.loaded && s.h.loaded && gridDifference.empty();
    auto check = [=, &s] {
        const std::string error = exposureChoiceError(
            ExposureStandard(standard->currentIndex()), ExposurePeople(people->currentIndex()),
            frequency->text().toStdString(), ExposureFields(fields->currentIndex()), s.e.loaded,
            s.h.loaded, sameGrid, gridDifference);
        const bool badFrequency =
            !parseFrequencyMHz(frequency->text().toStdString()) ||
            !referenceLevels(ExposureStandard(standard->currentIndex()),
                             ExposurePeople(people->currentIndex()),
                             *parseFrequencyMHz(frequency->text().toStdString()));
        frequency->setStyleSheet(badFrequency ? "background-color: #ff9090;" : "");
        const bool badFields = !error.empty() && !badFrequency;
        fields->setStyleSheet(badFields ? "background-color: #ff9090;" : "");
        problem->setText(QString::fromStdString(error));
        ok->setEnabled(error.empty());
    };
    connect(frequency, &QLineEdit::textChanged, &dlg, check);
    for (QComboBox* c : {standard, people, fields})
        connect(c, &QComboBox::currentIndexChanged, &dlg, check);
    check();

    auto* form = new QFormLayout;
    form->addRow(exText("Standard", "Standard:"), standard);
    form->addRow(exText("People", "People:"), people);
    form->addRow(exText("Frequency", "Frequency, MHz:"), frequency);
    form->addRow(QString(), source);
    form->addRow(exText("Field", "Field:"), fields);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);

    const bool accepted = m_host.runDialog(dlg);
    if (!accepted || !ok->isEnabled())
        return;
    ExposureSetup choice;
    choice.standard = standard->currentIndex();
    choice.people = people->currentIndex();
    choice.fields = fields->currentIndex();
    choice.mhz = *parseFrequencyMHz(frequency->text().toStdString());
    setExposure(choice);
}

bool ExposureFeature::setExposure(const ExposureSetup& choice) {
    return applyExposure(choice, true);
}

std::shared_ptr<const ExposureRule>
exposureRuleFor(const FieldStore& s, const ExposureSetup& choice, std::string& error) {
    const std::string gridDifference = eAndHGridDifference(s);
    const bool sameGrid = s.e.loaded && s.h.loaded && gridDifference.empty();
    error = exposureChoiceError(ExposureStandard(choice.standard), ExposurePeople(choice.people),
                                formatGeneral(choice.mhz), ExposureFields(choice.fields),
                                s.e.loaded, s.h.loaded, sameGrid, gridDifference);
    if (!error.empty())
        return nullptr;
    const ReferenceLevels L = *referenceLevels(ExposureStandard(choice.standard),
                                               ExposurePeople(choice.people), choice.mhz);
    const bool e = choice.fields != int(ExposureFields::H);
    const bool h = choice.fields != int(ExposureFields::E);
    // Both sets place their points (either may be shown); the chosen ones are assessed. Sets on
    // different grids do not share indices: only the assessed one is given.
    return std::make_shared<ExposureRule>(
        e || sameGrid ? s.e.points.span() : std::span<const FieldPoint>{},
        h || sameGrid ? s.h.points.span() : std::span<const FieldPoint>{}, L.e, L.h, e, h);
}

bool ExposureFeature::applyExposure(const ExposureSetup& choice, bool report) {
    FieldStore& s = m_host.store();
    TVRDRAW* Engine = m_host.engine();
    std::string error;
    auto rule = exposureRuleFor(s, choice, error);
    if (!Engine || !rule) {
        if (!error.empty() && report)
            m_host.showMessage(QString::fromStdString(error));
        return false;
    }
    const ReferenceLevels L = *referenceLevels(ExposureStandard(choice.standard),
                                               ExposurePeople(choice.people), choice.mhz);
    const bool e = choice.fields != int(ExposureFields::H);
    const bool h = choice.fields != int(ExposureFields::E);
    // The view shows a set that is assessed.
    if (!e && !s.currentIsH && s.h.loaded)
        m_host.fieldChoice().setItemIndex(1);
    else if (!h && s.currentIsH && s.e.loaded)
        m_host.fieldChoice().setItemIndex(0);
    // One quantity is shown at a time: the exposure scale takes the place of a comparison or a
    // component.
    m_host.quantity().take(*this);
    m_exposureRule = rule;
    m_exposureShown = choice;
    m_exposureE = L.e;
    m_exposureH = L.h;
    m_exposureCacheOf = nullptr;
    ExposureChoice = choice;
    Engine->ValueRule = rule.get();
    Engine->ScaleMode = int32_t(ScaleKind::Exposure);
    Engine->UnitText = "%";
    m_host.rescaleViews();
    Exposure1->setChecked(true);
    m_host.enableLinearTop(false);
    m_host.refreshReadout();
    return true;
}

void ExposureFeature::leaveExposure() {
    if (!exposureOn())
        return;
    TVRDRAW* Engine = m_host.engine();
    if (Engine && Engine->ValueRule == m_exposureRule.get())
        Engine->ValueRule = nullptr;
    m_exposureRule.reset();
    m_host.quantity().release(*this);
    Exposure1->setChecked(false);
    m_host.updateScaleEnds();
    m_host.showChosenScale(); // the scale of the radio group, its unit, lists and plot frame
}

void ExposureFeature::fieldLoaded() {
    if (!exposureOn())
        return;
    // The rule read the sets that were there: the same choice on the new ones, or none.
    if (TVRDRAW* Engine = m_host.engine())
        Engine->ValueRule = nullptr;
    m_exposureRule.reset();
    m_host.quantity().release(*this);
    ExposureSetup choice = m_exposureShown;
    if (const std::optional<double> mhz = m_host.fieldMHz())
        choice.mhz = *mhz;
    const FieldStore& s = m_host.store();
    if (!(s.e.loaded && s.h.loaded && s.e.grid.sameSampling(s.h.grid)))
        choice.fields = s.h.loaded && !s.e.loaded ? 1 : 0;
    // A choice that no longer fits ends the exposure scale without a message.
    const bool on = applyExposure(choice, false);
    if (!on) {
        Exposure1->setChecked(false);
        m_host.showChosenScale();
    }
}

std::string ExposureFeature::valueName() const {
    return "Q (% of reference level)";
}

std::optional<QString> ExposureFeature::readoutOf(const FieldPoint* p) {
    const ExposureRule* rule = asExposure(m_exposureRule);
    if (!rule)
        return std::nullopt;
    const FieldStore& s = m_host.store();
    const QString which = m_exposureShown.fields == 2   ? "E, H"
                          : m_exposureShown.fields == 1 ? "H"
                                                        : "E";
    const QString standard =
        QString::fromStdString(
            std::string(exposureStandardTitle(ExposureStandard(m_exposureShown.standard))) + ", " +
            formatGeneral(m_exposureShown.mhz)) +
        " " + exText("MHz", "MHz");
    auto g = [](double v) { return QString::fromStdString(formatC("%.4g", v)); };
    if (p) {
        return QString("x = %1 m  y = %2 m  z = %3 m    ").arg(g(p->x), g(p->y), g(p->z)) +
               exText("Point", "Q(%1) = %2 % of the reference level  (%3)")
                   .arg(which, g(rule->valueAt(*p)), standard);
    }
    const FieldSet& set = s.currentSet();
    if (!s.anyLoaded || !s.hasCurrent)
        return {};
    // Kept while the plane, the data and their scale (the power) stay.
    if (m_exposureCacheOf == set.points.data() && m_exposureCacheAt == s.currentOffset &&
        m_exposureCacheMax == set.max && m_exposureCacheCut == int(s.cut))
        return m_exposureCache;
    const GridSpec& grid = s.currentGrid;
    QString text;
    int64_t over = 0;
    if (s.cut == CutAxis::Z) {
        const PlaneExposure x =
            planeExposure(*rule, set.points.span(), s.currentOffset, grid.nx, grid.ny);
        text = exText("Largest", "Largest Q(%1) = %2 % at x = %3 m, y = %4 m")
                   .arg(which, g(100 * x.maxQ), g(x.maxX), g(x.maxY));
        over = x.over;
        if (x.over > 0)
            text += ";  " +
                    exText("Over", "over 100 %: %1 points, x %2 .. %3 m, y %4 .. %5 m")
                        .arg(QString::number(x.over), g(x.xMin), g(x.xMax), g(x.yMin), g(x.yMax));
    } else {
        // A vertical plane: where the largest lies in 3-D, the region over 100 % as ranges of
        // the plane's own axes (x or y, and z).
        const PlaneLayout plane = s.plane();
        const PlaneExposure x = cutExposure(*rule, set.points.span(), s.currentOffset, plane);
        text = exText("LargestCut", "Largest Q(%1) = %2 % at x = %3 m, y = %4 m, z = %5 m")
                   .arg(which, g(100 * x.maxQ), g(x.maxX), g(x.maxY), g(x.maxZ));
        const QString u = QString(axisName(plane.uAxis)).toLower();
        over = x.over;
        if (x.over > 0)
            text += ";  " + exText("OverCut", "over 100 %: %1 points, %2 %3 .. %4 m, z %5 .. %6 m")
                                .arg(QString::number(x.over), u, g(x.xMin), g(x.xMax), g(x.yMin),
                                     g(x.yMax));
    }
    if (over == 0)
        text += ";  " + exText("NoneOver", "no point over 100 %");
    text += "  (" + standard + ")";
    m_exposureCacheOf = set.points.data();
    m_exposureCacheAt = s.currentOffset;
    m_exposureCacheCut = int(s.cut);
    m_exposureCacheMax = set.max;
    m_exposureCache = text;
    return m_exposureCache;
}

void ExposureFeature::readSettings(const TIniFile& ini) {
    ExposureSetup c;
    c.standard = std::clamp(ini.ReadInteger(kSection, "Standard", 0), 0, 2);
    c.people = std::clamp(ini.ReadInteger(kSection, "People", 0), 0, 1);
    c.fields = std::clamp(ini.ReadInteger(kSection, "Field", 2), 0, 2);
    const double mhz = ini.ReadFloat(kSection, "FrequencyMHz", 145);
    c.mhz = mhz > 0 && std::isfinite(mhz) ? mhz : 145;
    ExposureChoice = c;
}

void ExposureFeature::writeSettings(TIniFile& ini) {
    // Nothing chosen yet: no section in a file without one.
    const ExposureSetup d;
    const ExposureSetup& c = ExposureChoice;
    if (!ini.SectionExists(kSection) && c.standard == d.standard && c.people == d.people &&
        c.fields == d.fields && c.mhz == d.mhz)
        return;
    ini.WriteInteger(kSection, "Standard", ExposureChoice.standard);
    ini.WriteInteger(kSection, "People", ExposureChoice.people);
    ini.WriteInteger(kSection, "Field", ExposureChoice.fields);
    ini.WriteFloat(kSection, "FrequencyMHz", ExposureChoice.mhz);
}
