// Main window: the Help menu (help pages, F1, About).
#include "vireoform.h"

#include "help.h"
#include "inifile.h"
#include "uitext.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

// Opens the help pages and shows the About box. The three page commands choose an address and hand
// it to openHelpPage, which resolves it, opens it and reports a failure. The addresses live in
// HelpPageRus and HelpPageEng, preset by buildImageAndHelp; readHelpSettings replaces them and
// writeHelpSettings stores them.
void TVireoForm::OnlineRUS1Click() {
    openHelpPage(HelpPageRus);
}

void TVireoForm::OnlineENG1Click() {
    openHelpPage(HelpPageEng);
}

void TVireoForm::readHelpSettings(const TIniFile& ini) {
    auto read = [&ini](const char* key, const char* def) {
        // Trimming comes before the empty test, so a value of blanks alone counts as unset and
        // gives the shipped page.
        const QString v = QString::fromStdString(ini.ReadString("Help", key, def)).trimmed();
        return v.isEmpty() ? QString::fromLatin1(def) : v;
    };
    HelpPageRus = read("Russian", kDefaultHelpPageRus);
    HelpPageEng = read("English", kDefaultHelpPageEng);
}

void TVireoForm::writeHelpSettings(TIniFile& ini) const {
    // A first run's file keeps to the Part's keys: the section appears once an address differs
    // from the shipped page, and stays up to date from then on.
    if (!ini.SectionExists("Help") && HelpPageRus == QLatin1String(kDefaultHelpPageRus) &&
        HelpPageEng == QLatin1String(kDefaultHelpPageEng))
        return;
    // Both keys are written together: with one address changed, the other is stored too, even
    // while it still equals the shipped page.
    ini.WriteString("Help", "Russian", HelpPageRus.toStdString());
    ini.WriteString("Help", "English", HelpPageEng.toStdString());
}

QString TVireoForm::currentLanguageName() const {
    // The Language menu holds one radio item per language, captioned with its name.
    for (const QAction* a : N11->actions())
        if (a->isCheckable() && a->isChecked()) {
            QString name = a->text();
            // Undoes the doubling from captionOf: one mark removed turns "A&&B" back into "A&B".
            if (const qsizetype amp = name.indexOf(QLatin1Char('&')); amp >= 0)
                name.remove(amp, 1);
            return name;
        }
    // Reached when no item is checked, as when the stored index lies beyond the language list.
    return QStringLiteral("English");
}

void TVireoForm::openHelpPage(const QString& address) {
    const HelpTarget t =
        resolveHelpAddress(address, helpBaseFolders(QCoreApplication::applicationDirPath()));
    if (!t.missing.isEmpty()) {
        showMessage(
            uiText("Help", "NotFound", "The help page was not found. It was looked for at: %1")
                .arg(t.missing));
        return;
    }
    // OpenUrl, when set, takes the place of the desktop service, and its result decides whether
    // the message below appears.
    const bool opened = OpenUrl ? OpenUrl(t.url) : QDesktopServices::openUrl(t.url);
    if (!opened) {
        const QString where =
            t.url.isLocalFile() ? QDir::toNativeSeparators(t.url.toLocalFile()) : t.url.toString();
        showMessage(uiText("Help", "NoProgram", "No program could open the help page. It is at: %1")
                        .arg(where));
    }
}
