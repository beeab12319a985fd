#pragma once
// Picture files: PNG, and the 16- and 24-bit BMPs that "Save image..." writes.

#include <QByteArray>
#include <QImage>
#include <QString>

#include "safefile.h"

#include <string>

// A BMP file of 16 bits per pixel: BITMAPFILEHEADER, BITMAPINFOHEADER with BI_BITFIELDS and the
// 5-6-5 masks (red 0xF800, green 0x07E0, blue 0x001F), rows bottom-up, each padded to 4 bytes.
// Channels are truncated to 5, 6 and 5 bits.
QByteArray encodeBmp16(const QImage& image);

// A BMP file of 24 bits per pixel: BITMAPFILEHEADER, BITMAPINFOHEADER with BI_RGB, rows
// bottom-up in blue, green, red order, each padded to 4 bytes.
QByteArray encodeBmp24(const QImage& image);

// Writes `image` to `path`: PNG when the name ends in ".png" (any case), the 16-bit BMP
// otherwise. Written with SafeFile, so a failed write leaves an existing file alone. False with
// a one-line message naming the file and the system's reason. With SafeFile::Sync::Later the
// caller syncs the folder once a batch of pictures is written (syncFolder).
bool writeImageFile(const QImage& image, const QString& path, std::string& error,
                    SafeFile::Sync sync = SafeFile::Sync::Each);
