// Help > "User's guide" (F1) and "About...".
#include "helpfeature.h"

#include "featurehost.h"
#include "help.h"
#include "uitext.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>

// The texts given here are English placeholders; languageChanged() replaces them right after build
// and uses both actions unchecked, so both must be created here.
void HelpFeature::build() {
    QMenu* help = m_host.menu(WindowMenu::Help);
    HelpGuide1 = help->addAction("User's guide");
    HelpGuide1->setObjectName("HelpGuide1");
    HelpGuide1->setShortcut(QKeySequence(Qt::Key_F1));
    connect(HelpGuide1, &QAction::triggered, this, &HelpFeature::HelpGuide1Click);
    help->addSeparator();
    About1 = help->addAction("About...");
    About1->setObjectName("About1");
    connect(About1, &QAction::triggered, this, &HelpFeature::About1Click);
}

void HelpFeature::languageChanged() {
    HelpGuide1->setText(m_host.text("HelpGuide1", "User's guide"));
    About1->setText(m_host.text("About1", "About..."));
}

// Just two help pages exist: a language that helpLanguageFor() does not map to Russian gets the
// English one.
void HelpFeature::HelpGuide1Click() {
    m_host.openHelpPage(helpLanguageFor(m_host.languageName()) == HelpLanguage::Russian);
}

// The box lives on the stack and goes through the host's runDialog(), which blocks until it is
// answered and lets tests answer it.
void HelpFeature::About1Click() {
    QMessageBox box(&m_host.window());
    box.setObjectName("AboutBox");
    box.setWindowTitle(uiText("About", "Title", "About Vireo"));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("<b>Vireo viewer</b> %1").arg(VIREO_VERSION));
    // The translated texts are joined with HTML tags, so each is escaped before joining: a "<" or
    // "&" in a translation stays plain text. The Qt version is filled in before the escaping and
    // is covered by it too.
    box.setInformativeText(
        uiText("About", "Text",
               "A viewer for the near field of antennas: the electric and magnetic field on a "
               "grid of points, read from .vrd files, NEC-2 reports and CSV tables or calculated "
               "for an antenna model, shown as a 3D surface of one slice and as a 2D profile "
               "along one grid line.")
            .toHtmlEscaped() +
        "<br><br>" +
        uiText("About", "BuiltWith", "Built with Qt %1.")
            .arg(QString::fromLatin1(qVersion()))
            .toHtmlEscaped() +
        "<br><br>Copyright \u00a9 2026 The Vireo developers.<br>" +
        uiText("About", "Licence",
               "Free software under the MIT licence: see the file LICENSE that comes with it.")
            .toHtmlEscaped());
    box.setStandardButtons(QMessageBox::Ok);
    m_host.runDialog(box);
}
