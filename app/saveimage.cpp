/*
 * Prepares and saves a 24-bit BMP in three independent steps: bmpFileName settles the name,
 * encodeBmp24 builds the complete file in memory, and writeWholeFile stores the bytes through
 * writeFileSafely. The caller joins the steps and passes the result of one to the next.
 */
#include "saveimage.h"

#include "safefile.h"

#include <cstdint>

QString bmpFileName(const QString& chosen) {
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    // Equality happens only when neither a dot nor a slash is found, both being -1; a dot inside a
    // folder name is smaller than the slash.
    if (dot <= slash)
        return chosen + QLatin1String(".bmp");
    if (chosen.mid(dot).compare(QLatin1String(".bmp"), Qt::CaseInsensitive) == 0)
        return chosen;
    return chosen.left(dot) + QLatin1String(".bmp");
}

namespace {

// Low byte first, as BMP fields are stored.
void put16(QByteArray& b, uint32_t v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

} // namespace

QByteArray encodeBmp24(const QImage& image) {
    // Gives four-byte pixels that can be read as QRgb below.
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    const auto w = uint32_t(src.width()), h = uint32_t(src.height());
    // Five pixels are 15 bytes, rounded up to a stride of 16, so one zero byte ends each row.
    const uint32_t stride = (w * 3 + 3) / 4 * 4;
    const uint32_t offset = 14 + 40;
    const uint32_t size = stride * h;
    QByteArray b;
    b.reserve(qsizetype(offset + size));
    b.append("BM", 2);
    put32(b, offset + size);
    put32(b, 0); // reserved
    put32(b, offset);
    put32(b, 40);
    put32(b, w);
    put32(b, h); // positive: bottom-up
    put16(b, 1); // planes
    put16(b, 24);
    put32(b, 0); // BI_RGB
    put32(b, size);
    put32(b, 0); // pixels per metre, x and y: unspecified
    put32(b, 0);
    put32(b, 0); // colours used, important
    put32(b, 0);
    // Last row first, to match the positive height in the header; the unsigned y is tested before
    // it is decremented, so it cannot wrap inside the loop.
    for (uint32_t y = h; y-- > 0;) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(int(y)));
        for (uint32_t x = 0; x < w; ++x) {
            b.append(char(qBlue(row[x])));
            b.append(char(qGreen(row[x])));
            b.append(char(qRed(row[x])));
        }
        for (uint32_t pad = w * 3; pad < stride; ++pad)
            b.append('\0');
    }
    return b;
}

bool writeWholeFile(const QByteArray& bytes, const QString& path, QString& error) {
    std::string why;
    if (writeFileSafely(path.toStdString(),
                        std::string_view(bytes.constData(), std::size_t(bytes.size())), why))
        return true;
    error = QStringLiteral("Can not save the image: ") + QString::fromStdString(why);
    return false;
}
