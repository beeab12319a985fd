#pragma once
// Where the settings file lives, and a window placement that can be reached on today's screens.
//
// ReadSettings and WriteSettings (vireoform_settings.cpp) keep the window's own keys. A feature
// with settings of its own keeps them in a section of its own, in its readSettings and
// writeSettings (app/features/host/windowfeature.h), which the window calls with the file.

#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>

// "Vireo.ini" in `programDir` when that folder can be written; otherwise in
// `xdgConfigHome`/vireo/, or `home`/.config/vireo/ when `xdgConfigHome` is empty or relative.
std::string settingsFileLocation(const std::string& programDir, bool programDirWritable,
                                 const std::string& xdgConfigHome, const std::string& home);

// The settings file for this process: SettingsPathOverride when it is set, else empty when
// NoSettingsFile is set, else the location above for the program's folder and the environment.
QString settingsFilePath();

// Tests: a settings file named outright, and no settings file at all (every value its default,
// nothing written) when none is named.
extern QString SettingsPathOverride;
extern bool NoSettingsFile;

// A window's placement as the settings file gives it: any 32-bit values, held in 64 bits so that
// no sum of them overflows.
struct StoredFrame {
    int64_t left = 0, top = 0, width = 0, height = 0;
};

// The frame rectangle at which a window stored at `frame` can be reached on `screens` (their
// available areas, the primary screen first). A window is never larger than the screen that
// holds most of it (the primary screen when none holds any): where it is, it is shrunk to that
// screen and moved onto it along that side. Its position stays when it then lies wholly on the
// screens (across two is fine); otherwise it is moved onto that screen. Without screens the size is
// kept to 1 .. 16777215 and the position to what a window system can place. Every sum is taken in
// 64 bits: values near the limits of an int place the window like any other.
QRect reachablePlacement(const StoredFrame& frame, const QList<QRect>& screens);
inline QRect reachablePlacement(const QRect& frame, const QList<QRect>& screens) {
    return reachablePlacement(StoredFrame{frame.x(), frame.y(), frame.width(), frame.height()},
                              screens);
}
