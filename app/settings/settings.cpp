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

QRect reachablePlacement(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty() || frame.isEmpty())
        return frame;
    // The top edge, where the title bar is: enough of it on one screen to grab and drag it.
    const int band = std::min(20, frame.height());
    const QRect top(frame.x(), frame.y(), frame.width(), band);
    const int needWidth = std::min(100, frame.width());
    for (const QRect& s : screens) {
        const QRect seen = s.intersected(top);
        if (seen.width() >= needWidth && seen.height() >= band / 2)
            return frame;
    }
    const QRect* target = &screens.front();
    long long most = 0;
    for (const QRect& s : screens) {
        const QRect part = s.intersected(frame);
        const long long area = (long long)(part.width()) * part.height();
        if (area > most) {
            most = area;
            target = &s;
        }
    }
    const QRect& s = *target;
    const int w = std::min(frame.width(), s.width());
    const int h = std::min(frame.height(), s.height());
    const int x = std::clamp(frame.x(), s.left(), s.left() + s.width() - w);
    const int y = std::clamp(frame.y(), s.top(), s.top() + s.height() - h);
    return {x, y, w, h};
}
