#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>

#include <unistd.h>

QString SettingsPathOverride;
bool NoSettingsFile = false;

std::string settingsFileLocation(const std::string& programDir, bool programDirWritable,
                                 const std::string& xdgConfigHome, const std::string& home) {
    auto join = [](std::string dir, const std::string& name) {
        if (dir.empty() || dir.back() != '/')
            dir += '/';
        return dir + name;
    };
    if (programDirWritable)
        return join(programDir, "Vireo.ini");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    const std::string base = !xdgConfigHome.empty() && xdgConfigHome.front() == '/'
                                 ? xdgConfigHome
                                 : join(home, ".config");
    return join(join(base, "vireo"), "Vireo.ini");
}

QString settingsFilePath() {
    if (!SettingsPathOverride.isEmpty())
        return SettingsPathOverride;
    if (NoSettingsFile)
        return {};
    const QString dir = QCoreApplication::applicationDirPath();
    const QByteArray local = QFile::encodeName(dir);
    const bool writable = ::access(local.constData(), W_OK) == 0;
    return QFile::decodeName(
        settingsFileLocation(local.toStdString(), writable,
                             qEnvironmentVariable("XDG_CONFIG_HOME").toLocal8Bit().toStdString(),
                             QFile::encodeName(QDir::homePath()).toStdString())
            .c_str());
}

namespace {

// A rectangle in 64 bits: [x, x + w) x [y, y + h).
struct Box {
    int64_t x = 0, y = 0, w = 0, h = 0;
};

Box boxOf(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

int64_t overlap(int64_t a, int64_t aw, int64_t b, int64_t bw) {
    return std::max<int64_t>(0, std::min(a + aw, b + bw) - std::max(a, b));
}

// Where a window system can still place a window without wrapping (X11 keeps 16 bits).
constexpr int64_t kMaxCoordinate = 32767;
constexpr int64_t kMaxSide = 16777215;

} // namespace

QRect reachablePlacement(const StoredFrame& stored, const QList<QRect>& screens) {
    // Sizes within what a window can have; the values of a file may be anything.
    Box f{stored.left, stored.top, std::clamp<int64_t>(stored.width, 1, kMaxSide),
          std::clamp<int64_t>(stored.height, 1, kMaxSide)};
    if (screens.isEmpty()) {
        f.x = std::clamp<int64_t>(f.x, -kMaxCoordinate, kMaxCoordinate);
        f.y = std::clamp<int64_t>(f.y, -kMaxCoordinate, kMaxCoordinate);
        return QRect(int(f.x), int(f.y), int(f.w), int(f.h));
    }
    // The screen that holds most of it: the primary one when none holds any.
    Box s = boxOf(screens.front());
    int64_t most = 0;
    for (const QRect& r : screens) {
        const Box c = boxOf(r);
        // Each overlap is below 2^25 (a side is at most 16777215), so the product fits.
        const int64_t area = overlap(f.x, f.w, c.x, c.w) * overlap(f.y, f.h, c.y, c.h);
        if (area > most) {
            most = area;
            s = c;
        }
    }
    // Never larger than that screen; a side that is shrunk lies on it.
    if (f.w > s.w) {
        f.w = s.w;
        f.x = s.x;
    }
    if (f.h > s.h) {
        f.h = s.h;
        f.y = s.y;
    }
    // Wholly on the screens (across two is fine), or else held to the one that holds most of
    // it: a placement stored at another scale factor or on a larger screen opens in view.
    int64_t shown = 0;
    for (const QRect& r : screens) {
        const Box c = boxOf(r);
        shown += overlap(f.x, f.w, c.x, c.w) * overlap(f.y, f.h, c.y, c.h);
    }
    if (shown < f.w * f.h) {
        f.x = std::clamp(f.x, s.x, s.x + s.w - f.w);
        f.y = std::clamp(f.y, s.y, s.y + s.h - f.h);
    }
    return QRect(int(f.x), int(f.y), int(f.w), int(f.h));
}
