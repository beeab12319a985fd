/*
 * Converts file names between bytes and QString so that every byte survives the trip. utf8Length
 * decides which bytes are text; nameFromBytes turns each remaining byte into a lone low surrogate
 * and nameBytes turns it back, so both must keep to the same range. Names from URLs are first
 * brought back to raw bytes, and names from dialogs are matched against the folder's entries,
 * before they take the same path.
 */
#include "localname.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>

namespace {

// The length of the UTF-8 sequence at s[i], or 0 when the bytes there are not one (overlong
// forms, surrogates and code points beyond U+10FFFF are not).
std::size_t utf8Length(std::string_view s, std::size_t i, char32_t& cp) {
    // char may be signed, so the bytes are made unsigned before they are compared with values
    // above 0x7F.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only start overlong forms, so
    // none of them can lead.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // Surrogates must be refused here, or encoded ones could be mistaken for escaped bytes.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool isEscape(char16_t u) {
    return u >= 0xDC80 && u <= 0xDCFF;
}

} // namespace

QString nameFromBytes(std::string_view bytes) {
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Length(bytes, i, cp);
        if (n == 0) {
            out += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i])));
            // Only one byte is passed over, so in E2 41 the 41 is still read as "A".
            ++i;
            continue;
        }
        if (cp >= 0x10000)
            out += QString::fromUcs4(&cp, 1);
        else
            out += QChar(char16_t(cp));
        i += n;
    }
    return out;
}

std::string nameBytes(const QString& name) {
    std::string out;
    out.reserve(std::size_t(name.size()));
    const char16_t* u = reinterpret_cast<const char16_t*>(name.utf16());
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t cp = u[i];
        if (isEscape(u[i])) {
            out += char(u[i] - 0xDC00);
            continue;
        }
        if (QChar::isHighSurrogate(cp) && i + 1 < size && QChar::isLowSurrogate(u[i + 1])) {
            cp = QChar::surrogateToUcs4(u[i], u[i + 1]);
            // Skips the low half of the pair. In U+1F480, which is D83D DC80, it would otherwise
            // look like an escaped byte.
            ++i;
        } else if (QChar::isSurrogate(cp))
            cp = 0xFFFD; // a lone surrogate that no name of ours made
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

QString nameFromUrl(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    // The encoded path holds the bytes as %XX; QUrl's own decoding would take them for UTF-8.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return nameFromBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

QString existingName(const QString& name) {
    struct stat st {};
    const std::string bytes = nameBytes(name);
    if (bytes.empty() || ::stat(bytes.c_str(), &st) == 0 ||
        !name.contains(QChar::ReplacementCharacter))
        return name;
    // Only the last component is looked up: the folder a dialog lists.
    const std::size_t slash = bytes.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : bytes.substr(0, slash + 1);
    // Both sides go through decodeName, so bytes that are not UTF-8 turn into the same U+FFFD in
    // each.
    const QString wanted = QFile::decodeName(
        QByteArray::fromStdString(slash == std::string::npos ? bytes : bytes.substr(slash + 1)));
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return name;
    std::string found;
    int matches = 0;
    while (const dirent* e = ::readdir(d))
        if (QFile::decodeName(QByteArray(e->d_name)) == wanted) {
            // Copied at once, since the next readdir may overwrite the entry.
            found = e->d_name;
            ++matches;
        }
    ::closedir(d);
    if (matches != 1)
        return name; // none, or several that look alike: the name as given
    // Without a slash the "." served only to open the folder and is left out of the name.
    return nameFromBytes((slash == std::string::npos ? std::string() : dir) + found);
}
