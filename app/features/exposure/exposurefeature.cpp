// Scale > "Exposure...", the field in percent of the reference levels of an exposure standard,
// with its readout and its settings.
#include "exposurefeature.h"

#include "cutexposure.h"
#include "exposure.h"
#include "exposuresetup.h"
#include "featurehost.h"
#include "fieldcompare.h"
#include "fieldstore.h"
#include "grid.h"
#include "inifile.h"
#include "loadfile.h"
#include "numfmt.h"
#include "uitext.h"
#include "vrdraw.h"
#include "widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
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

// Shows the loaded field as a percentage of a standard's reference levels. A choice from the
// dialog or from setExposure goes to applyExposure, where ruleFor turns the E and H sets and the
// added sources into one rule. m_exposureRule owns that rule, the engine gets a raw pointer to it,
// and readoutOf words its results and keeps the text until the plane, data or rule change. Loading
// a field drops the rule and tries the same choice again; leaveExposure gives the view back to the
// radio group's scale. build has to run before the other methods, since they use the actions it
// creates.
constexpr const char* kSection = "Exposure";

// How the grids of the loaded E and H sets differ; empty when they agree or one is missing.
std::string eAndHGridDifference(const FieldStore& s) {
    // An empty result also covers a missing set, so it does not prove that the grids agree.
    // Callers that need one shared grid test both loaded flags as well.
    if (!s.e.loaded || !s.h.loaded)
        return {};
    return gridMismatch(s.e.grid, s.h.grid, "for E", "for H");
}

// The section that holds the settings also names the section of the texts, so a key only has to be
// unique within this feature.
QString exText(const char* key, const char* english) {
    return uiText(kSection, key, english);
}

// The levels a quotient is taken against, for the dialog's line: the units are the same in
// every language, only the words before them are translated.
QString levelsText(const std::optional<ReferenceLevels>& l) {
    if (!l)
        return exText("NoLevels", "No reference level at this frequency");
    QString v = QString("E = %1 V/m, H = %2 A/m")
                    .arg(QString::fromStdString(formatC("%.4g", l->e)),
                         QString::fromStdString(formatC("%.4g", l->h)));
    // The power density is left out of the line when the level for it is not a finite number; E
    // and H are then shown alone.
    if (std::isfinite(l->s))
        v += QString(", S = %1 W/m\u00b2").arg(QString::fromStdString(formatC("%.4g", l->s)));
    return exText("Levels", "Reference levels: %1").arg(v);
}

const ExposureRule* asExposure(const std::shared_ptr<const PointValueRule>& r) {
    // The cast is unchecked and relies on applyExposure storing nothing but an ExposureRule in
    // m_exposureRule. A null pointer stays null, which readoutOf uses as its test for the scale
    // being off.
    return static_cast<const ExposureRule*>(r.get());
}

// Carries over only what the user overrode. A power of 0 and an amplitude index of 0 both mean "as
// the field has it" and leave the member at its default, while 1 and 2 follow the order of the
// items in the dialog's amplitude box: peak, then rms.
ExposureSourceChoice sourceChoiceOf(const ExposureSetup& c) {
    ExposureSourceChoice x;
    if (c.powerW > 0)
        x.powerW = c.powerW;
    x.duty = c.duty;
    if (c.amplitude == 1)
        x.amplitude = AmplitudeConvention::Peak;
    else if (c.amplitude == 2)
        x.amplitude = AmplitudeConvention::Rms;
    return x;
}

// The power a set's field stands for as its source gave it, for the dialog's preset.
double ownPowerOf(const FieldSet& set) {
    return set.meta.sourcePower > 0 ? set.meta.sourcePower : set.meta.valuesPower;
}

} // namespace

// Creates the three actions without texts, which languageChanged fills in. Removing sources starts
// disabled because the list is empty; addExposureSource, clearExposureSources and fieldLoaded keep
// that state in step with the list.
void ExposureFeature::build() {
    Exposure1 = new QAction(&m_host.window());
    Exposure1->setObjectName("Exposure1");
    Exposure1->setCheckable(true);
    m_host.place(Exposure1, MenuPlace::AfterScales);
    connect(Exposure1, &QAction::triggered, this, &ExposureFeature::Exposure1Click);
    AddSource1 = new QAction(&m_host.window());
    AddSource1->setObjectName("AddSource1");
    m_host.place(AddSource1, MenuPlace::BeforeExit);
    connect(AddSource1, &QAction::triggered, this, &ExposureFeature::AddSource1Click);
    ClearSources1 = new QAction(&m_host.window());
    ClearSources1->setObjectName("ClearSources1");
    ClearSources1->setEnabled(false);
    m_host.place(ClearSources1, MenuPlace::BeforeExit);
    connect(ClearSources1, &QAction::triggered, this, &ExposureFeature::clearExposureSources);
    // Lin, dB and dBuV leave the exposure scale, also when their item is the checked one.
    for (QAction* a : m_host.scaleItems())
        connect(a, &QAction::triggered, this, [this] { leaveExposure(); });
    // Qt emits clicked for a user's click but not for setChecked, so code that moves the checked
    // button does not end the exposure scale by accident.
    TRadioGroup& scale = m_host.scaleChoice();
    for (int i = 0; i < scale.count(); ++i)
        connect(scale.button(i), &QAbstractButton::clicked, this, [this] { leaveExposure(); });
}

void ExposureFeature::languageChanged() {
    m_exposureCacheOf = nullptr; // the readout in the new language
    Exposure1->setText(exText("Menu", "Exposure..."));
    Exposure1->setStatusTip(
        exText("MenuTip", "Shows the field in percent of the reference levels of a standard"));
    AddSource1->setText(exText("AddSource", "Add exposure source..."));
    AddSource1->setStatusTip(exText("AddSourceTip", "Adds the field of another transmitter on "
                                                    "the same grid to the exposure assessment"));
    ClearSources1->setText(exText("ClearSources", "Remove exposure sources"));
    ClearSources1->setStatusTip(
        exText("ClearSourcesTip", "Leaves the shown field alone in the exposure assessment"));
}

// Builds the dialog from the last choice and the shown field, lets one check function judge the
// input after each edit, and passes an accepted choice to setExposure. Nothing of the feature's
// state changes when the user cancels.
void ExposureFeature::Exposure1Click() {
    // Qt has already toggled the checkable item when this slot runs. Setting it back to the real
    // state keeps the mark right if the dialog is cancelled or the choice is refused;
    // applyExposure sets it on success.
    Exposure1->setChecked(exposureOn()); // checked by the scale, not by the click
    const FieldStore& s = m_host.store();
    const std::optional<double> ShownFieldMHz = m_host.fieldMHz();
    QDialog dlg(&m_host.window());
    dlg.setObjectName("ExposureDialog");
    dlg.setWindowTitle(exText("Title", "Exposure"));
    auto* standard = new QComboBox(&dlg);
    standard->setObjectName("StandardCB");
    // Items are added in the order of the enum's values, because the selected index is cast
    // straight back to ExposureStandard here and is what the settings store.
    for (int i = 0; i < 3; ++i)
        standard->addItem(exposureStandardTitle(ExposureStandard(i)));
    auto* people = new QComboBox(&dlg);
    people->setObjectName("PeopleCB");
    people->addItems({exText("Public", "General public"), exText("Occupational", "Occupational")});
    auto* frequency = new QLineEdit(&dlg);
    frequency->setObjectName("FrequencyEd");
    auto* fields = new QComboBox(&dlg);
    fields->setObjectName("FieldsCB");
    // The order is fixed by the stored index: 0 is E, 1 is H and 2 is both. preset.fields, the
    // settings and readoutOf use the same numbers.
    fields->addItems({"E", "H", exText("Both", "E and H (the larger quotient)")});
    auto* power = new QLineEdit(&dlg);
    power->setObjectName("PowerEd");
    auto* duty = new QLineEdit(&dlg);
    duty->setObjectName("DutyEd");
    auto* amplitude = new QComboBox(&dlg);
    amplitude->setObjectName("AmplitudeCB");
    const FieldSet& shown = s.currentSet();
    const AmplitudeConvention own = shown.meta.amplitude;
    // The first item tells what index 0 will mean for this field, so the user can see whether rms
    // was stated by the source or is assumed before overriding it.
    amplitude->addItems(
        {own == AmplitudeConvention::NotStated
             ? exText("AmplitudeAssumed", "From the field (not stated: taken as rms)")
             : exText("AmplitudeOwn", "From the field (%1)")
                   .arg(own == AmplitudeConvention::Peak ? exText("Peak", "peak")
                                                         : exText("Rms", "rms")),
         exText("PeakItem", "Peak values"), exText("RmsItem", "Rms values")});
    auto* farField = new QCheckBox(exText("FarField", "The points lie in the far field"), &dlg);
    farField->setObjectName("FarFieldCB");
    auto* body = new QCheckBox(exText("Body", "Averaged over a person's height"), &dlg);
    body->setObjectName("BodyCB");
    auto* bodyZ0 = new QLineEdit(&dlg);
    bodyZ0->setObjectName("BodyZ0Ed");
    auto* bodyHeight = new QLineEdit(&dlg);
    bodyHeight->setObjectName("BodyHeightEd");
    auto* zone = new QLabel(&dlg);
    zone->setObjectName("ZoneLb");
    zone->setWordWrap(true);
    auto* problem = new QLabel(&dlg);
    problem->setObjectName("ProblemLb");
    problem->setWordWrap(true);
    auto* source = new QLabel(&dlg);
    source->setObjectName("SourceLb");
    auto* levels = new QLabel(&dlg);
    levels->setObjectName("LevelsLb");

    // While the scale is on, the dialog starts from what is shown; otherwise it starts from the
    // remembered choice. A frequency known for the field replaces the remembered one in both
    // cases.
    ExposureSetup preset = exposureOn() ? m_exposureShown : ExposureChoice;
    if (ShownFieldMHz)
        preset.mhz = *ShownFieldMHz;
    // With only one set loaded, a remembered "both" cannot be met, so the preset falls to the set
    // that is there: 1 when H is loaded, else 0.
    if (!(s.e.loaded && s.h.loaded))
        preset.fields = s.h.loaded ? 1 : 0;
    standard->setCurrentIndex(std::clamp(preset.standard, 0, 2));
    people->setCurrentIndex(std::clamp(preset.people, 0, 1));
    fields->setCurrentIndex(std::clamp(preset.fields, 0, 2));
    frequency->setText(QString::fromStdString(formatGeneral(preset.mhz)));
    const double ownPower = s.anyLoaded ? ownPowerOf(shown) : 0;
    // A power chosen by the user wins, then the field's own, then an empty box with the
    // placeholder. With a stored power of 0 and a field at 100 W the box shows 100, and leaving it
    // so is turned back into 0 on acceptance.
    power->setText(preset.powerW > 0 ? QString::fromStdString(formatGeneral(preset.powerW))
                   : ownPower > 0    ? QString::fromStdString(formatGeneral(ownPower))
                                     : QString());
    power->setPlaceholderText(exText("PowerUnknown", "as stored"));
    duty->setText(QString::fromStdString(formatGeneral(preset.duty)));
    amplitude->setCurrentIndex(std::clamp(preset.amplitude, 0, 2));
    farField->setChecked(preset.farField);
    body->setChecked(preset.body);
    bodyZ0->setText(QString::fromStdString(formatGeneral(preset.bodyZ0)));
    bodyHeight->setText(QString::fromStdString(formatGeneral(preset.bodyHeight)));
    // A person's height spans several levels: only a grid of several Z levels has them.
    body->setEnabled(s.anyLoaded && s.currentSet().grid.nz >= 3);
    if (!body->isEnabled())
        body->setChecked(false);
    source->setText(ShownFieldMHz ? exText("FromField", "The frequency of the shown field.")
                                  : exText("FromUser", "The field has no frequency: give it."));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // The grids are compared once, before check is made, and the result is captured by value, so
    // typing in a box does not compare them again.
    const std::string gridDifference = eAndHGridDifference(s);
    const bool sameGrid = s.e.loaded && s.h.loaded && gridDifference.empty();
    // Runs after each change and once before the dialog is shown. It marks the boxes at fault,
    // writes one message and enables OK only when that message is empty. The widget pointers are
    // captured by value and the store by reference.
    auto check = [=, &s] {
        const std::string error = exposureChoiceError(
            ExposureStandard(standard->currentIndex()), ExposurePeople(people->currentIndex()),
            frequency->text().toStdString(), ExposureFields(fields->currentIndex()), s.e.loaded,
            s.h.loaded, sameGrid, gridDifference);
        // Bad means either not a frequency at all or one for which the standard has no levels. The
        // order matters: the value is dereferenced in the second test, which is reached only when
        // the text parsed.
        const bool badFrequency =
            !parseFrequencyMHz(frequency->text().toStdString()) ||
            !referenceLevels(ExposureStandard(standard->currentIndex()),
                             ExposurePeople(people->currentIndex()),
                             *parseFrequencyMHz(frequency->text().toStdString()));
        frequency->setStyleSheet(badFrequency ? "background-color: #ff9090;" : "");
        const std::optional<double> mhz = parseFrequencyMHz(frequency->text().toStdString());
        levels->setText(
            mhz ? levelsText(referenceLevels(ExposureStandard(standard->currentIndex()),
                                             ExposurePeople(people->currentIndex()), *mhz))
                : QString());
        // An error from the choice that is not due to the frequency is shown at the field box, as
        // what remains concerns the sets.
        const bool badFields = !error.empty() && !badFrequency;
        fields->setStyleSheet(badFields ? "background-color: #ff9090;" : "");
        std::string more;
        const std::string powerText = power->text().trimmed().toStdString();
        // An empty power box is valid and means the power the field already stands for; only text
        // that is there and does not parse is marked.
        const bool badPower = !powerText.empty() && !parsePowerW(powerText);
        const bool badDuty = !parseDuty(duty->text().toStdString());
        power->setStyleSheet(badPower ? "background-color: #ff9090;" : "");
        duty->setStyleSheet(badDuty ? "background-color: #ff9090;" : "");
        if (badPower)
            more = "the power \"" + powerText + "\" is not a positive number of W";
        else if (badDuty)
            more = "the duty factor \"" + duty->text().toStdString() +
                   "\" is not a number above 0 and at most 1";
        double z0 = 0, height = 0;
        // The two boxes are joined with a comma because parseBodySpan takes start and height as
        // one text. z0 and height only receive its output here; the accepted values are parsed
        // again after the dialog closes.
        const bool badBody =
            body->isChecked() &&
            !parseBodySpan((bodyZ0->text() + "," + bodyHeight->text()).toStdString(), z0, height);
        bodyHeight->setStyleSheet(badBody ? "background-color: #ff9090;" : "");
        if (more.empty() && badBody)
            more = "the person's height \"" + bodyHeight->text().toStdString() + "\" (from z = \"" +
                   bodyZ0->text().toStdString() + "\") is not a positive number of metres";
        // One message at a time: an error in the standard, frequency or fields hides those about
        // power, duty or height, which appear once the first is solved.
        const std::string all = error.empty() ? more : error;
        if (error.empty()) {
            // The two comparisons turn the index into an E flag and an H flag: 0 gives true and
            // false, 1 gives false and true, 2 gives both true. The frequency is dereferenced
            // without a test, which relies on exposureChoiceError having refused text that does
            // not parse.
            const ExposureZone z = exposureZone(ExposureStandard(standard->currentIndex()),
                                                *parseFrequencyMHz(frequency->text().toStdString()),
                                                fields->currentIndex() != int(ExposureFields::H),
                                                fields->currentIndex() != int(ExposureFields::E),
                                                farField->isChecked());
            zone->setText((z.complete ? QString() : exText("Incomplete", "Incomplete: ")) +
                          QString::fromStdString(z.rule));
        } else {
            zone->clear();
        }
        problem->setText(QString::fromStdString(all));
        ok->setEnabled(all.empty());
    };
    connect(frequency, &QLineEdit::textChanged, &dlg, check);
    connect(power, &QLineEdit::textChanged, &dlg, check);
    connect(duty, &QLineEdit::textChanged, &dlg, check);
    connect(farField, &QCheckBox::toggled, &dlg, check);
    connect(body, &QCheckBox::toggled, &dlg, check);
    connect(bodyZ0, &QLineEdit::textChanged, &dlg, check);
    connect(bodyHeight, &QLineEdit::textChanged, &dlg, check);
    for (QComboBox* c : {standard, people, fields, amplitude})
        connect(c, &QComboBox::currentIndexChanged, &dlg, check);
    // The first run fills the levels, zone and message and sets the state of OK for the preset,
    // since no signal was connected while the boxes were being filled.
    check();

    auto* form = new QFormLayout;
    form->addRow(exText("Standard", "Standard:"), standard);
    form->addRow(exText("People", "People:"), people);
    form->addRow(exText("Frequency", "Frequency, MHz:"), frequency);
    form->addRow(QString(), source);
    form->addRow(QString(), levels);
    form->addRow(exText("Field", "Field:"), fields);
    form->addRow(exText("Power", "Transmitter power (PEP at the feed), W:"), power);
    form->addRow(exText("Duty", "Duty factor (0 to 1):"), duty);
    form->addRow(exText("Amplitude", "Amplitudes:"), amplitude);
    form->addRow(QString(), farField);
    form->addRow(QString(), body);
    form->addRow(exText("BodyZ0", "Standing at z, m:"), bodyZ0);
    form->addRow(exText("BodyHeight", "Height, m:"), bodyHeight);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(zone);
    layout->addWidget(problem);
    layout->addWidget(buttons);

    // The second test refuses an acceptance that arrives while the input is invalid. The frequency
    // and duty are dereferenced below without a test of their own, so they depend on it.
    const bool accepted = m_host.runDialog(dlg);
    if (!accepted || !ok->isEnabled())
        return;
    ExposureSetup choice;
    choice.standard = standard->currentIndex();
    choice.people = people->currentIndex();
    choice.fields = fields->currentIndex();
    choice.mhz = *parseFrequencyMHz(frequency->text().toStdString());
    // An empty box gives no value and ends as 0, just like the field's own power. For a field at
    // 100 W, "100" is stored as 0 and "50" as 50.
    const std::optional<double> w = parsePowerW(power->text().toStdString());
    // The field's own power stays "the field's own" (0), so a new field brings its own.
    choice.powerW = w && *w != ownPower ? *w : 0;
    choice.duty = *parseDuty(duty->text().toStdString());
    choice.amplitude = amplitude->currentIndex();
    choice.farField = farField->isChecked();
    choice.body = body->isChecked();
    if (choice.body)
        parseBodySpan((bodyZ0->text() + "," + bodyHeight->text()).toStdString(), choice.bodyZ0,
                      choice.bodyHeight);
    setExposure(choice);
}

// The entry for a choice made on purpose, so a refusal is shown to the user. fieldLoaded and
// clearExposureSources call applyExposure directly to stay quiet.
bool ExposureFeature::setExposure(const ExposureSetup& choice) {
    return applyExposure(choice, true);
}

// Builds the rule and its texts without touching the feature or the view, so a refused choice
// leaves what is shown as it was. Each early return sets an error and no rule, and applyExposure
// takes the missing rule as the failure.
ExposureFeature::Built ExposureFeature::ruleFor(const ExposureSetup& choice) const {
    Built out;
    const FieldStore& s = m_host.store();
    const std::string gridDifference = eAndHGridDifference(s);
    const bool sameGrid = s.e.loaded && s.h.loaded && gridDifference.empty();
    out.error = exposureChoiceError(
        ExposureStandard(choice.standard), ExposurePeople(choice.people), formatGeneral(choice.mhz),
        ExposureFields(choice.fields), s.e.loaded, s.h.loaded, sameGrid, gridDifference);
    if (!out.error.empty())
        return out;
    // openEMS values as dumped are spectral densities of the simulation's excitation, not
    // fields at a power: a verdict on them would mean nothing.
    if (m_host.fieldNote().contains("values as dumped")) {
        out.error = m_host
                        .text("ExposureAsDumped",
                              "The values of the openEMS dump are as dumped, not fields at an "
                              "input power: put the port's probe files (port_ut_1, port_it_1) "
                              "beside the dump to assess it")
                        .toStdString();
        return out;
    }
    // The dereference depends on the choice check above: a frequency without levels has to have
    // returned by now.
    const ReferenceLevels L = *referenceLevels(ExposureStandard(choice.standard),
                                               ExposurePeople(choice.people), choice.mhz);
    const bool e = choice.fields != int(ExposureFields::H);
    const bool h = choice.fields != int(ExposureFields::E);
    // The numbers are judged as rms values at the power and duty of the choice, and only
    // records that are field strengths are judged.
    const ExposureSourceChoice sc = sourceChoiceOf(choice);
    // The four checks below run in a chain in which the first error stops the rest. The scales of
    // both sets come before the records, and a set that is not assessed is not checked, so its
    // scale keeps the default.
    ExposureScale es, hs;
    std::string bad;
    if (e)
        bad = exposureScaleOf(s.e, sc, es);
    if (bad.empty() && h)
        bad = exposureScaleOf(s.h, sc, hs);
    if (bad.empty() && e)
        bad = exposureRecordsError(s.e.points.span(), "the E field");
    if (bad.empty() && h)
        bad = exposureRecordsError(s.h.points.span(), "the H field");
    if (!bad.empty()) {
        out.error = bad;
        return out;
    }
    // Both sets place their points (either may be shown); the chosen ones are assessed. Sets on
    // different grids do not share indices: only the assessed one is given.
    const bool shared = s.e.loaded && s.h.loaded && s.e.grid.sameSampling(s.h.grid);
    std::vector<ExposureTerm> terms;
    // Runs parallel to terms: the same index is the same transmitter, with the shown field at 0.
    // The local levels further down are looked up through it, so both lists have to grow together.
    std::vector<double> termMHz{choice.mhz};
    // The spans place the points and the two flags decide what is judged. With H chosen and both
    // sets on one grid, both spans are passed but the flags are false and true, so a point of the
    // E view can be found while only H counts.
    terms.push_back({e || shared ? s.e.points.span() : std::span<const FieldPoint>{},
                     h || shared ? s.h.points.span() : std::span<const FieldPoint>{}, L.e, L.h,
                     es.factor, hs.factor, e, h});
    const GridSpec& shownGrid = (e ? s.e : s.h).grid;
    // The assessment counts as complete only if the shown field's zone and that of each added
    // source are; the loop below can only turn this to false.
    bool complete =
        exposureZone(ExposureStandard(choice.standard), choice.mhz, e, h, choice.farField).complete;
    std::string rules =
        exposureZone(ExposureStandard(choice.standard), choice.mhz, e, h, choice.farField).rule;
    // The other transmitters at their own frequencies, powers and duties.
    for (const ExposureExtraSource& x : m_sources) {
        const FieldStore& o = *x.store;
        const FieldSet& og = o.e.loaded ? o.e : o.h;
        const std::optional<ReferenceLevels> OL = referenceLevels(
            ExposureStandard(choice.standard), ExposurePeople(choice.people), x.mhz);
        // Grid and levels are tested again on each build, although the source was checked when
        // added, because the standard, the people or the shown set may have changed since. The
        // first reason found ends the build and names the problem.
        std::string why;
        if (!og.grid.sameSampling(shownGrid))
            why = x.file + " lies on another grid than the shown field";
        else if (!OL)
            why = exposureRangeError(ExposureStandard(choice.standard),
                                     ExposurePeople(choice.people), x.mhz);
        // No amplitude is set for a source, so the dialog's override applies to the shown field
        // only and each source keeps the convention of its own file.
        ExposureSourceChoice oc;
        if (x.powerW > 0)
            oc.powerW = x.powerW;
        oc.duty = x.duty;
        ExposureScale oe, oh;
        if (why.empty() && o.e.loaded)
            why = exposureScaleOf(o.e, oc, oe);
        if (why.empty() && o.h.loaded)
            why = exposureScaleOf(o.h, oc, oh);
        if (!why.empty()) {
            out.error = why;
            return out;
        }
        const bool oboth = o.e.loaded && o.h.loaded;
        // What is assessed of a source follows from the sets its file holds, not from the E or H
        // choice made for the shown field.
        terms.push_back({o.e.loaded ? o.e.points.span() : std::span<const FieldPoint>{},
                         oboth || o.h.loaded ? o.h.points.span() : std::span<const FieldPoint>{},
                         OL->e, OL->h, oe.factor, oh.factor, o.e.loaded, o.h.loaded});
        termMHz.push_back(x.mhz);
        const ExposureZone z = exposureZone(ExposureStandard(choice.standard), x.mhz, o.e.loaded,
                                            o.h.loaded, choice.farField);
        complete = complete && z.complete;
        // A rule text already present is not repeated, so two transmitters in the same zone give
        // one entry, and differing ones are joined with semicolons.
        if (rules.find(z.rule) == std::string::npos)
            rules += "; " + z.rule;
    }
    // ICNIRP 2020's local levels (Table 7) at the peak point, over the whole field, and each
    // source's share where the total is largest.
    out.wholeText.clear();
    auto g4 = [](double v) { return QString::fromStdString(formatC("%.4g", v)); };
    if (hasLocalLevels(ExposureStandard(choice.standard))) {
        // Works on a copy, because the levels are overwritten while the original terms are still
        // needed for the main rule. A term whose frequency has no local level keeps its ordinary
        // one.
        std::vector<ExposureTerm> local = terms;
        for (std::size_t i = 0; i < local.size(); ++i)
            if (const auto LL = localReferenceLevels(ExposurePeople(choice.people), termMHz[i])) {
                local[i].eLevel = LL->e;
                local[i].hLevel = LL->h;
            }
        const ExposureRule localRule(std::move(local));
        std::size_t at = 0;
        int64_t over = 0;
        double top = 0;
        // Quotients are fractions here, so 1 is the limit and the text multiplies by 100. For 0.4,
        // 1.2 and 1.1 the loop ends with top 1.2 at index 1 and two points over, shown as 120 %. A
        // quotient of exactly 1 is not counted as over.
        for (std::size_t k = 0; k < localRule.size(); ++k) {
            const double q = localRule.quotientAt(k);
            if (q > top) {
                top = q;
                at = k;
            }
            over += q > 1;
        }
        const FieldPoint& p =
            (e ? s.e : s.h).points[std::min(at, (e ? s.e : s.h).points.size() - 1)];
        out.wholeText = exText("Local", "local levels (Table 7): largest Q = %1 % at x = %2 m, y = "
                                        "%3 m, z = %4 m, %5 points over 100 %")
                            .arg(g4(100 * top), g4(p.x), g4(p.y), g4(p.z), QString::number(over));
    }
    // Shares make sense only with at least one added source. They are taken at the single point
    // where the sum is largest; on a tie the first such point stays, as the comparison is strict.
    if (terms.size() > 1) {
        const ExposureRule all(terms);
        std::size_t at = 0;
        for (std::size_t k = 1; k < all.size(); ++k)
            if (all.quotientAt(k) > all.quotientAt(at))
                at = k;
        QStringList shares;
        for (std::size_t i = 0; i < terms.size(); ++i)
            shares << g4(100 * all.termQuotientAt(i, at)) + " %";
        out.wholeText +=
            (out.wholeText.isEmpty() ? QString() : QString("; ")) +
            exText("Shares", "the sources at the largest total: %1").arg(shares.join(" + "));
    }
    // The terms are moved into the rule, so whatever reads or copies them has to stay above this
    // line.
    auto rule = std::make_shared<ExposureRule>(std::move(terms));
    QString bodyText;
    if (choice.body) {
        BodyAverage b;
        // The average is taken from the finished rule, so it covers all transmitters, and is then
        // handed back to that rule for display. It has to happen before the rule is stored in out,
        // since a body span that does not fit the grid refuses the whole choice.
        const std::string why = bodyAverage(*rule, shownGrid, choice.bodyZ0, choice.bodyHeight, b);
        if (!why.empty()) {
            out.error = why;
            return out;
        }
        rule->showColumnAverage(std::move(b.q),
                                std::size_t(shownGrid.nx) * std::size_t(shownGrid.ny));
        // The upper end is start plus height: a person of 1.8 m standing at z = 0 reads as 0 ..
        // 1.8 m, followed by the number of grid levels averaged.
        bodyText =
            exText("BodyShown", "averaged over a person's height, z %1 .. %2 m (%3 levels)")
                .arg(QString::fromStdString(formatGeneral(choice.bodyZ0)),
                     QString::fromStdString(formatGeneral(choice.bodyZ0 + choice.bodyHeight)),
                     QString::number(b.levels));
    }
    out.rule = rule;
    out.zoneText = (complete ? QString() : exText("Incomplete", "Incomplete: ")) +
                   QString::fromStdString(rules);
    // When both fields are assessed the text gives the convention and power of the E set; those of
    // H appear only when H is assessed alone.
    const ExposureScale& shownScale = e ? es : hs;
    out.conventionText =
        shownScale.conventionAssumed
            ? exText("ConventionAssumed", "amplitudes not stated: taken as rms")
            : exText("Convention", "%1 amplitudes, judged as rms")
                  .arg(shownScale.convention == AmplitudeConvention::Peak ? exText("Peak", "peak")
                                                                          : exText("Rms", "rms"));
    // The duty is written only when it lowers the power: 100 W at duty 0.5 adds "100 W × 0.5", at
    // duty 1 just "100 W". An unknown power adds nothing.
    if (shownScale.powerW > 0)
        out.conventionText += ", " + QString::fromStdString(formatGeneral(shownScale.powerW)) +
                              " W" +
                              (choice.duty < 1 ? QString(" × %1").arg(choice.duty) : QString());
    if (!bodyText.isEmpty())
        out.conventionText += "; " + bodyText;
    return out;
}

// Builds first and switches afterwards: if ruleFor refuses the choice or there is no engine, it
// returns false before anything shown is changed. With report false the reason is dropped, for
// callers that act without the user having asked.
bool ExposureFeature::applyExposure(const ExposureSetup& choice, bool report) {
    FieldStore& s = m_host.store();
    TVRDRAW* Engine = m_host.engine();
    Built built = ruleFor(choice);
    if (!Engine || !built.rule) {
        if (!built.error.empty() && report)
            m_host.showMessage(QString::fromStdString(built.error));
        return false;
    }
    const ReferenceLevels L = *referenceLevels(ExposureStandard(choice.standard),
                                               ExposurePeople(choice.people), choice.mhz);
    const bool e = choice.fields != int(ExposureFields::H);
    const bool h = choice.fields != int(ExposureFields::E);
    std::shared_ptr<const ExposureRule> rule = built.rule;
    m_zoneText = built.zoneText;
    m_conventionText = built.conventionText;
    m_wholeText = built.wholeText;
    // The view shows a set that is assessed.
    if (!e && !s.currentIsH && s.h.loaded)
        m_host.fieldChoice().setItemIndex(1);
    else if (!h && s.currentIsH && s.e.loaded)
        m_host.fieldChoice().setItemIndex(0);
    // One quantity is shown at a time: the exposure scale takes the place of a comparison or a
    // component.
    m_host.quantity().take(*this);
    // This member keeps the rule alive, while the engine below receives only a raw pointer. The
    // two have to change together and before rescaleViews, which needs the new rule, mode and unit
    // in place.
    m_exposureRule = rule;
    m_exposureShown = choice;
    m_exposureE = L.e;
    m_exposureH = L.h;
    // A new rule on the same plane leaves the cache key unchanged, so the kept readout is dropped
    // by hand; otherwise refreshReadout would bring back the old numbers.
    m_exposureCacheOf = nullptr;
    // Remembered beyond the life of the rule: it presets the next dialog and is what writeSettings
    // stores, also after the scale has been left.
    ExposureChoice = choice;
    Engine->ValueRule = rule.get();
    Engine->ScaleMode = int32_t(ScaleKind::Exposure);
    Engine->UnitText = "%";
    m_host.rescaleViews();
    Exposure1->setChecked(true);
    // The group's Lin / dB / dBuV do not make this scale: none of them is shown checked.
    m_host.scaleChoice().setNoneShown(true);
    m_host.enableLinearTop(false);
    m_host.refreshReadout();
    return true;
}

// Does nothing when the scale is off, so each scale item and radio button can call it without
// asking first.
void ExposureFeature::leaveExposure() {
    if (!exposureOn())
        return;
    TVRDRAW* Engine = m_host.engine();
    // Only this feature's own rule is taken out, in case the engine has been given another. It has
    // to be done before the reset below, which may destroy the rule the pointer refers to.
    if (Engine && Engine->ValueRule == m_exposureRule.get())
        Engine->ValueRule = nullptr;
    m_exposureRule.reset();
    m_host.quantity().release(*this);
    Exposure1->setChecked(false);
    m_host.scaleChoice().setNoneShown(false);
    m_host.updateScaleEnds();
    m_host.showChosenScale(); // the scale of the radio group, its unit, lists and plot frame
}

void ExposureFeature::fieldLoaded() {
    if (!exposureOn())
        return;
    // The rule read the sets that were there: the same choice on the new ones, or none.
    if (TVRDRAW* Engine = m_host.engine())
        Engine->ValueRule = nullptr;
    // The terms were made from spans, which do not own the records they refer to, so the rule is
    // dropped rather than carried over to the new sets. The engine's pointer is cleared first for
    // the same reason as in leaveExposure.
    m_exposureRule.reset();
    m_host.quantity().release(*this);
    ExposureSetup choice = m_exposureShown;
    if (const std::optional<double> mhz = m_host.fieldMHz())
        choice.mhz = *mhz;
    // A new field brings its own power and convention; other sources stay only on its grid.
    choice.powerW = 0;
    choice.amplitude = 0;
    const FieldSet& now = m_host.store().currentSet();
    // A source is added point by point at equal indices, so one sampled differently from the new
    // field can no longer be summed and is removed from the list.
    std::erase_if(m_sources, [&now](const ExposureExtraSource& x) {
        const FieldSet& g = x.store->e.loaded ? x.store->e : x.store->h;
        return !g.grid.sameSampling(now.grid);
    });
    ClearSources1->setEnabled(!m_sources.empty());
    const FieldStore& s = m_host.store();
    // A choice of both needs two sets on one grid. If the new data lacks that, H is taken only
    // when it is the sole set and E otherwise; a previous 2 becomes 0 after loading a file with E
    // alone.
    if (!(s.e.loaded && s.h.loaded && s.e.grid.sameSampling(s.h.grid)))
        choice.fields = s.h.loaded && !s.e.loaded ? 1 : 0;
    // A choice that no longer fits ends the exposure scale without a message.
    const bool on = applyExposure(choice, false);
    // The rule is already gone at this point, so only the menu mark and the radio group have to be
    // put back. They are restored before showChosenScale, which shows the group's scale again.
    if (!on) {
        Exposure1->setChecked(false);
        m_host.scaleChoice().setNoneShown(false);
        m_host.showChosenScale();
    }
}

std::string ExposureFeature::valueName() const {
    return "Q (% of reference level)";
}

// Given a point it words that point's value; given none it sums up the current plane. No value is
// returned when the scale is off or no data is shown.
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
        " " + exText("MHz", "MHz") + "; " + m_conventionText;
    auto g = [](double v) { return QString::fromStdString(formatC("%.4g", v)); };
    // Percentages in plain notation, three digits: "246 000 %", not "2.465e+05 %".
    auto pct = [](double v) { return QString::fromStdString(formatPercent(v)); };
    // valueAt already gives percent, as the views show it, so it is printed as it is. The maxQ of
    // the plane results below is a fraction and is multiplied by 100.
    if (p) {
        return QString("x = %1 m  y = %2 m  z = %3 m    ").arg(g(p->x), g(p->y), g(p->z)) +
               exText("Point", "Q(%1) = %2 % of the reference level  (%3)")
                   .arg(which, pct(rule->valueAt(*p)), standard);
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
        // The level's height too: the plane alone does not say which one it is.
        text = exText("Largest", "Largest Q(%1) = %2 % at x = %3 m, y = %4 m")
                   .arg(which, pct(100 * x.maxQ), g(x.maxX), g(x.maxY)) +
               ", z = " + g(set.points[s.currentOffset].z) + " m";
        over = x.over;
        if (x.over > 0)
            text += ";  " +
                    exText("Over", "over 100 %: %1 points, x %2 .. %3 m, y %4 .. %5 m")
                        .arg(QString::number(x.over), g(x.xMin), g(x.xMax), g(x.yMin), g(x.yMax));
    } else {
        // A vertical plane: where the largest lies in 3-D, the region over 100 % as ranges of
        // the plane's own axes (x or y, and z).
        const PlaneLayout plane = s.plane();
        // In the result of a vertical cut, the xMin to xMax range runs along the plane's
        // horizontal axis and yMin to yMax along z, while maxX, maxY and maxZ are real
        // coordinates.
        const PlaneExposure x = cutExposure(*rule, set.points.span(), s.currentOffset, plane);
        text = exText("LargestCut", "Largest Q(%1) = %2 % at x = %3 m, y = %4 m, z = %5 m")
                   .arg(which, pct(100 * x.maxQ), g(x.maxX), g(x.maxY), g(x.maxZ));
        const QString u = QString(axisName(plane.uAxis)).toLower();
        over = x.over;
        if (x.over > 0)
            text += ";  " + exText("OverCut", "over 100 %: %1 points, %2 %3 .. %4 m, z %5 .. %6 m")
                                .arg(QString::number(x.over), u, g(x.xMin), g(x.xMax), g(x.yMin),
                                     g(x.yMax));
    }
    if (over == 0)
        text += ";  " + exText("NoneOver", "no point over 100 %");
    if (!m_wholeText.isEmpty())
        text += ";  " + m_wholeText;
    text += "  (" + standard + ")";
    // Stores the same four values that are compared above. A new rule or language does not show in
    // them, so applyExposure and languageChanged clear the pointer instead.
    m_exposureCacheOf = set.points.data();
    m_exposureCacheAt = s.currentOffset;
    m_exposureCacheCut = int(s.cut);
    m_exposureCacheMax = set.max;
    m_exposureCache = text;
    return m_exposureCache;
}

// Values from a hand-edited file are brought into range: a standard of 7 becomes 2, and a
// frequency that is zero, negative or not finite becomes 145. Only these four are kept between
// runs; power, duty, amplitudes and body settings start from their defaults.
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
    // Once the section exists it is written even when the choice equals the defaults, so going
    // back to them replaces the older values.
    if (!ini.SectionExists(kSection) && c.standard == d.standard && c.people == d.people &&
        c.fields == d.fields && c.mhz == d.mhz)
        return;
    ini.WriteInteger(kSection, "Standard", ExposureChoice.standard);
    ini.WriteInteger(kSection, "People", ExposureChoice.people);
    ini.WriteInteger(kSection, "Field", ExposureChoice.fields);
    ini.WriteFloat(kSection, "FrequencyMHz", ExposureChoice.mhz);
}

// Loads the file into a store of its own, checks it against the shown field and adds it to the
// list. Each refusal shows a message and returns false with the list as it was.
bool ExposureFeature::addExposureSource(const std::string& file, double mhz, double powerW,
                                        double duty) {
    auto store = std::make_shared<FieldStore>();
    std::string error;
    if (!loadFieldFile(*store, file, error)) {
        m_host.showMessage(QString::fromStdString(error));
        return false;
    }
    const FieldStore& s = m_host.store();
    const FieldSet& shown = s.currentSet();
    const FieldSet& og = store->e.loaded ? store->e : store->h;
    // The reasons are tried in order and the first is reported. The tests are written as negated
    // comparisons so that a NaN, for which each comparison is false, is refused too.
    std::string why;
    if (!s.anyLoaded || !shown.loaded)
        why = "no field is shown to add a source to";
    else if (!og.grid.sameSampling(shown.grid))
        why = file + " lies on another grid than the shown field";
    else if (!(mhz > 0) || !std::isfinite(mhz))
        why = "the frequency of " + file + " is not a positive number of MHz";
    else if (!(duty > 0) || duty > 1)
        why = "the duty factor is not a number above 0 and at most 1";
    for (const FieldSet* set : {&store->e, &store->h})
        if (why.empty() && set->loaded)
            why = exposureRecordsError(set->points.span(), file);
    if (!why.empty()) {
        m_host.showMessage(QString::fromStdString(why));
        return false;
    }
    // A power that is not above 0 is kept as 0, which ruleFor reads as the power the file itself
    // stands for.
    m_sources.push_back({file, std::move(store), mhz, powerW > 0 ? powerW : 0, duty});
    // With the scale off the source is only remembered and counts from the next time a choice is
    // applied. With it on, a failed rebuild takes the source out again and rebuilds from the rest,
    // quietly, as the first attempt has shown its message.
    if (exposureOn() && !applyExposure(m_exposureShown, true)) {
        m_sources.pop_back();
        applyExposure(m_exposureShown, false);
        return false;
    }
    ClearSources1->setEnabled(true);
    return true;
}

void ExposureFeature::clearExposureSources() {
    m_sources.clear();
    ClearSources1->setEnabled(false);
    // The rule in use still counts the removed transmitters, so it is built again from the shown
    // field alone.
    if (exposureOn())
        applyExposure(m_exposureShown, false);
}

// Asks for the file first and then for its frequency, power and duty, preset from the file where
// it states them. The actual checks against the shown field are left to addExposureSource.
void ExposureFeature::AddSource1Click() {
    QFileDialog files(&m_host.window(), exText("AddSourceTitle", "Add exposure source"));
    files.setObjectName("AddSourceFiles");
    files.setFileMode(QFileDialog::ExistingFile);
    if (!m_host.runDialog(files) || files.selectedFiles().isEmpty())
        return;
    const std::string file = files.selectedFiles().first().toStdString();
    // Loaded only to preset the boxes and to report an unreadable file early; addExposureSource
    // reads the file again into the store that is kept.
    FieldStore probe;
    std::string error;
    if (!loadFieldFile(probe, file, error)) {
        m_host.showMessage(QString::fromStdString(error));
        return;
    }
    const FieldSet& set = probe.e.loaded ? probe.e : probe.h;
    QDialog dlg(&m_host.window());
    dlg.setObjectName("AddSourceDialog");
    dlg.setWindowTitle(exText("AddSourceTitle", "Add exposure source"));
    auto* frequency = new QLineEdit(&dlg);
    frequency->setObjectName("SourceFrequencyEd");
    if (set.meta.frequencyMHz > 0)
        frequency->setText(QString::fromStdString(formatGeneral(set.meta.frequencyMHz)));
    auto* power = new QLineEdit(&dlg);
    power->setObjectName("SourcePowerEd");
    if (ownPowerOf(set) > 0)
        power->setText(QString::fromStdString(formatGeneral(ownPowerOf(set))));
    auto* duty = new QLineEdit("1", &dlg);
    duty->setObjectName("SourceDutyEd");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* form = new QFormLayout(&dlg);
    form->addRow(exText("Frequency", "Frequency, MHz:"), frequency);
    form->addRow(exText("Power", "Transmitter power (PEP at the feed), W:"), power);
    form->addRow(exText("Duty", "Duty factor (0 to 1):"), duty);
    form->addRow(buttons);
    if (!m_host.runDialog(dlg))
        return;
    const std::optional<double> mhz = parseFrequencyMHz(frequency->text().toStdString());
    const std::optional<double> w = parsePowerW(power->text().toStdString());
    const std::optional<double> d = parseDuty(duty->text().toStdString());
    // This dialog does not check while typing, so the texts are judged after it closes. The
    // frequency is reported before the duty, and nothing is added in either case.
    if (!mhz || !d) {
        m_host.showMessage(
            QString::fromStdString(!mhz ? exposureFrequencyError(frequency->text().toStdString())
                                        : "the duty factor \"" + duty->text().toStdString() +
                                              "\" is not a number above 0 and at most 1"));
        return;
    }
    // As in the exposure dialog, an unchanged power is passed as 0: for a file at 100 W, "100"
    // gives 0 and "25" gives 25.
    const double own = ownPowerOf(set);
    addExposureSource(file, *mhz, w && *w != own ? *w : 0, *d);
}
