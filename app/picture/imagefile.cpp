/*
 * Encodes a QImage as BMP or PNG entirely in memory, then hands the finished bytes to
 * writeFileSafely. Both BMP encoders run through encodeBmp, which lays out headers, rows and
 * padding and leaves each pixel's bytes to the callable it is given. A PNG that fails to encode
 * returns before the target path is touched.
 */
#include "imagefile.h"

#include "localname.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdint>

namespace {

// Low byte first whatever the host's byte order, as BMP requires.
void put16(QByteArray& b, uint32_t v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

constexpr uint32_t kFileHeader = 14, kInfoHeader = 40, kMasks = 12;

// BITMAPFILEHEADER, BITMAPINFOHEADER and the rows bottom-up, each padded to 4 bytes;
// `putPixel` appends one pixel of `bytesPerPixel` bytes. BI_BITFIELDS carries the 5-6-5 masks.
template <class PutPixel>
QByteArray encodeBmp(const QImage& image, uint32_t bytesPerPixel, bool bitfields,
                     PutPixel putPixel) {
    // The row cast below relies on this format: one 32-bit QRgb per pixel.
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    const auto w = uint32_t(src.width()), h = uint32_t(src.height());
    // Rounds up to a multiple of 4: 5 pixels of 3 bytes are 15, stored as 16.
    const uint32_t stride = (w * bytesPerPixel + 3) / 4 * 4;
    // 66 with the masks, 54 without; the masks are not counted in the info header's own size
    // field.
    const uint32_t offset = kFileHeader + kInfoHeader + (bitfields ? kMasks : 0);
    const uint32_t size = stride * h;
    QByteArray b;
    b.reserve(qsizetype(offset + size));
    b.append("BM", 2);
    put32(b, offset + size);
    put32(b, 0); // reserved
    put32(b, offset);
    put32(b, kInfoHeader);
    put32(b, w);
    put32(b, h); // positive: bottom-up
    put16(b, 1); // planes
    put16(b, bytesPerPixel * 8);
    put32(b, bitfields ? 3 : 0); // BI_BITFIELDS or BI_RGB
    put32(b, size);
    put32(b, 0); // pixels per metre, x and y: unspecified
    put32(b, 0);
    put32(b, 0); // colours used, important
    put32(b, 0);
    if (bitfields) {
        put32(b, 0xF800);
        put32(b, 0x07E0);
        put32(b, 0x001F);
    }
    // Tests before decrementing, so unsigned y runs from h - 1 to 0, and a height of 0 writes no
    // row.
    for (uint32_t y = h; y-- > 0;) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(int(y)));
        for (uint32_t x = 0; x < w; ++x)
            putPixel(b, row[x]);
        // Counts from the computed row length, so putPixel must append exactly bytesPerPixel
        // bytes.
        for (uint32_t pad = w * bytesPerPixel; pad < stride; ++pad)
            b.append('\0');
    }
    return b;
}

} // namespace

QByteArray encodeBmp16(const QImage& image) {
    // Red 200, green 100, blue 50 become 25, 25 and 6, packed as 0xCB26.
    return encodeBmp(image, 2, true, [](QByteArray& b, QRgb p) {
        put16(b, (uint32_t(qRed(p)) >> 3) << 11 | (uint32_t(qGreen(p)) >> 2) << 5 |
                     uint32_t(qBlue(p)) >> 3);
    });
}

QByteArray encodeBmp24(const QImage& image) {
    return encodeBmp(image, 3, false, [](QByteArray& b, QRgb p) {
        b.append(char(qBlue(p)));
        b.append(char(qGreen(p)));
        b.append(char(qRed(p)));
    });
}

bool writeImageFile(const QImage& image, const QString& path, std::string& error,
                    SafeFile::Sync sync) {
    QByteArray bytes;
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The format is named because a buffer has no file suffix to take it from.
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image)) {
            error = nameBytes(path) + ": cannot encode the picture (" +
                    writer.errorString().toStdString() + ")";
            return false;
        }
    } else {
        bytes = encodeBmp16(image);
    }
    return writeFileSafely(nameBytes(path),
                           std::string_view(bytes.constData(), std::size_t(bytes.size())), error,
                           sync);
}
