#include "saveimage.h"

#include "safefile.h"

QString bmpFileName(const QString& chosen) {
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return chosen + QLatin1String(".bmp");
    if (chosen.mid(dot).compare(QLatin1String(".bmp"), Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen.left(dot) + QLatin1String(".bmp");
}

bool writeWholeFile(const QByteArray& bytes, const QString& path, QString& error) {
    std::string why;
    if (writeFileSafely(path.toStdString(),
                        std::string_view(bytes.constData(), std::size_t(bytes.size())), why))
        return true;
    error = QStringLiteral("Can not save the image: ") + QString::fromStdString(why);
    return false;
}
