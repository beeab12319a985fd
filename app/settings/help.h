#pragma once
// Help pages: which page a language reads, and where an address from the settings points.

#include <QString>
#include <QStringList>
#include <QUrl>

enum class HelpLanguage { Russian, English };

// Russian for Russian and Ukrainian (by the English or the native name, any case), English
// for every other language.
HelpLanguage helpLanguageFor(const QString& languageName);

// The pages we ship; the "VR" anchor is the start of the guide.
inline constexpr const char* kDefaultHelpPageRus = "help/ru.html#VR";
inline constexpr const char* kDefaultHelpPageEng = "help/en.html#VR";

// The folders a relative help address is looked up in: the program's folder, then
// ../share/vireo/ beside it (an installed program).
QStringList helpBaseFolders(const QString& programFolder);

struct HelpTarget {
    QUrl url;        // what to open
    QString missing; // non-empty when the address names a local page that does not exist:
                     // the places it was looked for
};

// An address with a scheme (https://..., file:///...) is taken as it stands; a path is a local
// page, relative paths taken against `folders` in order. A "#anchor" is kept.
HelpTarget resolveHelpAddress(const QString& address, const QStringList& folders);
