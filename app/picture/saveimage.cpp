/*
 * Settles the name and format of a saved picture, then writes it. The name and png flag from
 * imageTarget fit the parameters of writeImageAs. PNG goes through writeImageFile and BMP through
 * writeWholeFile, and a failure in either gets the same message prefix.
 */
#include "saveimage.h"

#include "safefile.h"
#include "uitext.h"

QString bmpFileName(const QString& chosen) {
    return imageFileName(chosen, QStringLiteral(".bmp"));
}

QString imageFileName(const QString& chosen, const QString& extension) {
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    // A missing character gives -1, so "shot" passes here, as does "a.b/shot", whose dot belongs
    // to a folder.
    if (dot <= slash)
        return chosen + extension;
    if (chosen.mid(dot).compare(extension, Qt::CaseInsensitive) == 0)
        return chosen;
    // Only the last extension goes: "a.b.jpg" becomes "a.b.bmp".
    return chosen.left(dot) + extension;
}

ImageTarget imageTarget(const QString& chosen, bool pngFilter) {
    // "shot.PNG" stays PNG even under the BMP filter, while "shot.jpg" there becomes "shot.bmp".
    for (bool png : {true, false}) {
        const QString extension = png ? QStringLiteral(".png") : QStringLiteral(".bmp");
        if (chosen.endsWith(extension, Qt::CaseInsensitive) &&
            chosen.lastIndexOf(QLatin1Char('/')) < chosen.size() - extension.size())
            return {chosen, png};
    }
    return {imageFileName(chosen, pngFilter ? QStringLiteral(".png") : QStringLiteral(".bmp")),
            pngFilter};
}

bool writeWholeFile(const QByteArray& bytes, const QString& path, QString& error) {
    std::string why;
    if (writeFileSafely(path.toStdString(),
                        std::string_view(bytes.constData(), std::size_t(bytes.size())), why))
        return true;
    error = QStringLiteral("Can not save the image: ") + QString::fromStdString(why);
    return false;
}

QStringList imageFilters() {
    return {uiText("Vireo", "BmpFilter", "BMP files (*.bmp)"),
            uiText("Vireo", "PngFilter", "PNG files (*.png)")};
}

bool writeImageAs(const QImage& shot, const QString& path, bool png, bool bmp24, QString& error) {
    if (png) {
        std::string why;
        // writeImageFile picks the format again from the name, so `path` must end in ".png" here,
        // as imageTarget ensures; `bmp24` has no effect.
        if (writeImageFile(shot, path, why))
            return true;
        error = QStringLiteral("Can not save the image: ") + QString::fromStdString(why);
        return false;
    }
    return writeWholeFile(bmp24 ? encodeBmp24(shot) : encodeBmp16(shot), path, error);
}
