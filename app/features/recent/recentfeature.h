#pragma once
// File > "Recent files", its settings section ("RecentFiles"), and opening a file dropped on
// the window.

#include "recentfiles.h"
#include "windowfeature.h"

#include <QList>
#include <QUrl>

#include <string>
#include <vector>

class FeatureHost;
class QMenu;

class RecentFeature : public WindowFeature {
public:
    explicit RecentFeature(FeatureHost& host) : m_host(host) {}

    QMenu* RecentMenu = nullptr;
    std::vector<std::string> RecentFiles;     // newest first, absolute paths
    void noteRecentFile(const QString& name); // after a successful open
    void rebuildRecentMenu();
    void openRecentFile(const QString& name); // a file that is gone leaves the list
    // Opens the first local file of a drop as File > Open would; false when there is none.
    bool openDroppedFiles(const QList<QUrl>& urls);

    void build() override;
    void languageChanged() override;
    void readSettings(const TIniFile& ini) override {
        RecentFiles = readRecentFiles(ini);
        rebuildRecentMenu();
    }
    void writeSettings(TIniFile& ini) override { writeRecentFiles(ini, RecentFiles); }
    void fileOpened(const QString& name) override { noteRecentFile(name); }
    // A result the calculation wrote under a name of the user's is listed; the temporary one
    // waits for its save.
    void resultShown(const QString& result, bool unsaved) override {
        if (!unsaved)
            noteRecentFile(result); // a result named on the command line
    }
    void fieldSaved(const QString& path) override { noteRecentFile(path); }

protected:
    // Drops on the window.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    FeatureHost& m_host;
};
