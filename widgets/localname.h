#pragma once
// File names are the system's bytes, not text. A name that is not UTF-8 keeps every byte on its
// way through the window's QStrings: a byte that does not belong to a UTF-8 sequence is held as
// the lone surrogate U+DC80 + (byte - 0x80), which no decoded text contains, and becomes that
// byte again on the way out. (QFile::encodeName and decodeName replace such bytes by U+FFFD.)

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

QString nameFromBytes(std::string_view bytes);
std::string nameBytes(const QString& name);

// The local file of a URL (a drop), its path's bytes as the URL carries them; empty for a URL
// that is no local file.
QString nameFromUrl(const QUrl& url);

// A name as a Qt dialog gives it: when no file has it but a file of the folder would show as it
// (its bytes are not UTF-8 and Qt showed them as U+FFFD), that file's name; otherwise the name.
QString existingName(const QString& name);
