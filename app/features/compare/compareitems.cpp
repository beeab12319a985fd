// Two fields compared: the menu items of the comparison and what the readout adds for it.
#include "comparefeature.h"

#include "featurehost.h"
#include "fieldcompare.h"
#include "fieldstore.h"
#include "numfmt.h"
#include "uitext.h"
#include "widgets.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

namespace {

constexpr const char* kSection = "AntennaCompare";

} // namespace

// Creates both menu items without text, which languageChanged() sets, so build() has to run first.
// "Compare off" starts disabled because no comparison exists yet.
void CompareFeature::build() {
    QMainWindow* w = &m_host.window();
    CompareWith1 = new QAction(w);
    CompareWith1->setObjectName("CompareWith1");
    m_host.place(CompareWith1, MenuPlace::BeforeExit);
    CompareOff1 = new QAction(w);
    CompareOff1->setObjectName("CompareOff1");
    CompareOff1->setEnabled(false);
    m_host.menu(WindowMenu::Field)->addAction(CompareOff1);
    connect(CompareWith1, &QAction::triggered, this, &CompareFeature::CompareWith1Click);
    connect(CompareOff1, &QAction::triggered, this, &CompareFeature::CompareOff1Click);
    // After the window's own handlers, which set the engine's scale for magnitudes.
    connect(&m_host.scaleChoice(), &TRadioGroup::clicked, this, [this] {
        // Qt calls slots in the order they were connected, so this comes after the window's own
        // handlers only if the window connected them before build() ran.
        if (comparing())
            applyCompareScale();
    });
    connect(&m_host.fieldChoice(), &TRadioGroup::clicked, this, [this] {
        if (comparing())
            applyCompareScale();
    });
}

void CompareFeature::languageChanged() {
    CompareWith1->setText(uiText(kSection, "CompareWith", "Compare with..."));
    CompareWith1->setStatusTip(uiText(kSection, "CompareWithTip",
                                      "Shows the difference from a second field file on "
                                      "the same grid"));
    CompareOff1->setText(uiText(kSection, "CompareOff", "Compare off"));
    // After the window and the result have put their captions in the new language.
    if (comparing())
        QTimer::singleShot(0, this, [this] {
            // A zero timer fires once control is back in the event loop, when the captions have
            // been rewritten. The suffix in the old language is dropped first, so that the caption
            // is put together afresh. With `this` as context, the call lapses if the feature is
            // destroyed before then.
            m_captionSuffix.clear();
            showCompareCaption();
        });
}

// Adds nothing without a comparison, or where the rule finds no partner for the point in the
// second field. `p` is the point of field A, its partner `q` that of field B.
QString CompareFeature::readoutPart(const FieldPoint& p) const {
    QString text;
    if (m_compareRule) {
        const bool h = m_host.store().currentIsH;
        const QString unit = h ? "A/m" : "V/m";
        if (const FieldPoint* q = m_compareRule->partner(p)) {
            text += "    " + uiText(kSection, "ReadoutB", "B = %1 %2")
                                 .arg(QString::fromStdString(formatC("%.4g", q->magnitude)), unit);
            // The difference the view shows: in dB, or linear on the linear scale.
            if (m_compareRule->scale == CompareScale::Linear) {
                // The sign is always printed: A = 3 and B = 2.5 give "+0.5", the reverse "-0.5".
                text +=
                    "    " +
                    uiText(kSection, "ReadoutLinear", "A - B = %1 %2")
                        .arg(QString::fromStdString(formatC("%+.4g", p.magnitude - q->magnitude)),
                             unit);
            } else {
                // `db` is empty when the ratio has no dB value, and the text for that takes the
                // place of the number. The unit is part of the number's format, so it goes too.
                const auto db = dbDifference(p.magnitude, q->magnitude);
                text += "    " + uiText(kSection, "ReadoutDb", "A/B = %1")
                                     .arg(db ? QString::fromStdString(formatC("%+.2f dB", *db))
                                             : uiText(kSection, "Undefined", "undefined (a zero)"));
            }
        }
    }
    return text;
}
