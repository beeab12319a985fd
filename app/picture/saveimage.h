#pragma once
// "Save image...": the name rules and the whole-file write of a picture.

#include "imagefile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// The name a picture is saved under: no extension gets ".bmp" appended, ".bmp" in any case is
// kept, any other extension is replaced by ".bmp". Only the last part of the path counts.
QString bmpFileName(const QString& chosen);
// The same rules for another extension (".png").
QString imageFileName(const QString& chosen, const QString& extension);

// What a picture save writes for the name typed and the filter chosen: a typed ".png" or
// ".bmp" (in any case) decides the format and the name stays; the filter supplies the extension
// of a name without one, and replaces any other.
struct ImageTarget {
    QString name;
    bool png = false;
};
ImageTarget imageTarget(const QString& chosen, bool pngFilter);

// Writes `bytes` to `path` through SafeFile: an existing file is replaced only once the new one
// was written in full. False with a message naming the file and the system's reason.
bool writeWholeFile(const QByteArray& bytes, const QString& path, QString& error);

// The filters of the picture save dialogs, in the chosen language: BMP (the default), PNG.
QStringList imageFilters();

// Writes `shot` to `path`: PNG when `png`, else the 24-bit BMP (`bmp24`) or the 16-bit one.
// False with a message naming the file and the reason.
bool writeImageAs(const QImage& shot, const QString& path, bool png, bool bmp24, QString& error);
