#pragma once
// Where the settings file lives, and a window placement that can be reached on today's screens.
//
// ReadSettings and WriteSettings (vireoform_settings.cpp) keep the Part's keys. A feature with
// settings of its own keeps them in a section of its own: a pair of functions in its own file,
//     void TVireoForm::readMySection(const TIniFile& ini);
//     void TVireoForm::writeMySection(TIniFile& ini);
// each called in one line at the end of ReadSettings and of WriteSettings.

#include <QList>
#include <QRect>
#include <QString>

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

// The frame rectangle at which a window stored at `frame` can be reached on `screens` (their
// available areas, the primary screen first). Unchanged when a screen shows enough of its top
// edge to grab it; otherwise moved onto the screen that holds most of it, or onto the primary
// screen when none holds any, and shrunk to that screen only where it is larger.
QRect reachablePlacement(const QRect& frame, const QList<QRect>& screens);
