// Main window: File > "Recent files" and opening a file dropped on the window.
#include "vireoform.h"

#include "localname.h"
#include "recentfiles.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>

#include <filesystem>

namespace {

// The name as bytes from the root, "." and ".." resolved as written.
std::string absoluteName(const QString& name) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(nameBytes(name), ec);
    return (ec ? std::filesystem::path(nameBytes(name)) : p).lexically_normal().string();
}

// The local files of a drop (other URLs are not files we can open).
QStringList localFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& u : urls)
        if (const QString name = nameFromUrl(u); !name.isEmpty())
            files << name;
    return files;
}

} // namespace

void TVireoForm::noteRecentFile(const QString& name) {
    if (name.isEmpty())
        return;
    addRecentFile(RecentFiles, absoluteName(name));
    rebuildRecentMenu();
}

void TVireoForm::rebuildRecentMenu() {
    if (!RecentMenu)
        return;
    RecentMenu->clear();
    int n = 0;
    for (const std::string& f : RecentFiles) {
        const QString name = nameFromBytes(f);
        // "&1 data.vrd": the number is the menu's accelerator; the tip holds the whole path.
        QAction* a = RecentMenu->addAction(
            QString("&%1 %2").arg(++n).arg(QFileInfo(name).fileName().replace('&', "&&")));
        a->setData(name);
        a->setStatusTip(name);
        a->setToolTip(name);
        connect(a, &QAction::triggered, this, [this, name] { openRecentFile(name); });
    }
    RecentMenu->setEnabled(!RecentFiles.empty());
}

void TVireoForm::openRecentFile(const QString& name) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(nameBytes(name), ec)) {
        removeRecentFile(RecentFiles, nameBytes(name));
        rebuildRecentMenu();
        showMessage(ownText("RecentGone",
                            "The file %1 is gone; it was removed from the recent files", {name}));
        return;
    }
    FileOpen1Accept(name);
}

bool TVireoForm::openDroppedFiles(const QList<QUrl>& urls) {
    const QStringList files = localFiles(urls);
    if (files.isEmpty())
        return false;
    FileOpen1Accept(files.first());
    return true;
}

void TVireoForm::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls() && !localFiles(e->mimeData()->urls()).isEmpty())
        e->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(e);
}

void TVireoForm::dropEvent(QDropEvent* e) {
    if (e->mimeData()->hasUrls() && openDroppedFiles(e->mimeData()->urls()))
        e->acceptProposedAction();
    else
        QMainWindow::dropEvent(e);
}
