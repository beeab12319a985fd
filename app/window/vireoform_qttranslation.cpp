// Main window: Qt's own texts (file, colour and font dialogs, message box buttons) in the
// chosen language, from the toolkit's translations.
#include "windowfiles.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString qtLanguageCodeOf(const QString& languageName) {
    static const std::pair<const char*, const char*> codes[] = {
        {"english", "en"}, {"german", "de"},    {"russian", "ru"},
        {"french", "fr"},  {"ukrainian", "uk"}, {"deutsch", "de"},
    };
    const QString name = languageName.trimmed().toLower();
    for (const auto& [n, code] : codes)
        if (name == QLatin1String(n))
            return QString::fromLatin1(code);
    // A language of the list named after its own locale ("pl", "pt_BR") or its English name.
    const QLocale locale(name);
    if (locale.language() != QLocale::C)
        return QLocale::languageToCode(locale.language());
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l)
        if (QLocale::languageToString(QLocale::Language(l)).toLower() == name)
            return QLocale::languageToCode(QLocale::Language(l));
    return {};
}

bool applyQtTranslation(const QString& languageName) {
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QString code = qtLanguageCodeOf(languageName);
    if (code.isEmpty() || code == QLatin1String("en"))
        return false;
    auto* t = new QTranslator;
    // qt_CODE.qm loads the translations of every Qt module installed (qtbase_CODE.qm...).
    if (!t->load(QStringLiteral("qt_") + code,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}
