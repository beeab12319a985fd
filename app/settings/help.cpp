/*
 * Chooses the help language and turns an address from the settings into a URL to open.
 * resolveHelpAddress tries a scheme first, then an absolute path, then each base folder in order;
 * the first page that exists wins. A missing page still yields a URL, together with the places
 * searched.
 */
#include "help.h"

#include <QDir>
#include <QFileInfo>

HelpLanguage helpLanguageFor(const QString& languageName) {
    const QString n = languageName.trimmed().toLower();
    // Only the beginning is compared, so "Russian (Russia)" matches as well.
    for (const char* prefix : {"rus", "ukr", "\u0440\u0443\u0441", "\u0443\u043a\u0440"})
        if (n.startsWith(QString::fromUtf8(prefix)))
            return HelpLanguage::Russian;
    return HelpLanguage::English;
}

QStringList helpBaseFolders(const QString& programFolder) {
    const QDir dir(programFolder);
    // "/opt/bin" gives "/opt/bin" and "/opt/share/vireo".
    return {dir.absolutePath(), QDir::cleanPath(dir.absoluteFilePath("../share/vireo"))};
}

namespace {

QUrl localPage(const QString& path, const QString& fragment) {
    // The fragment is set separately, since fromLocalFile would take a "#" as part of the file
    // name.
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

} // namespace

HelpTarget resolveHelpAddress(const QString& address, const QStringList& folders) {
    const QString a = address.trimmed();
    const QUrl asUrl(a);
    // One letter before ':' is a drive, not a scheme.
    if (asUrl.isValid() && asUrl.scheme().size() > 1) {
        // Only local files are checked for existence; a web address is passed on unchecked.
        if (!asUrl.isLocalFile() || QFileInfo::exists(asUrl.toLocalFile()))
            return {asUrl, {}};
        return {asUrl, asUrl.toLocalFile()};
    }
    const qsizetype hash = a.indexOf(QLatin1Char('#'));
    const QString path = hash < 0 ? a : a.left(hash);
    const QString fragment = hash < 0 ? QString() : a.mid(hash + 1);
    // An address such as "#VR", with an anchor alone, also ends here.
    if (path.isEmpty())
        return {QUrl(), QStringLiteral("(no address set)")};
    if (QDir::isAbsolutePath(path))
        return {localPage(path, fragment), QFileInfo::exists(path) ? QString() : path};
    QStringList tried;
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(path);
        if (QFileInfo::exists(candidate))
            return {localPage(candidate, fragment), {}};
        tried << QDir::toNativeSeparators(candidate);
    }
    const QString first = folders.isEmpty() ? path : QDir(folders.first()).filePath(path);
    return {localPage(first, fragment), tried.join(QStringLiteral(", "))};
}
