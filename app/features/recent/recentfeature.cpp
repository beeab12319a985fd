// File > "Recent files" and opening a file dropped on the window.
#include "recentfeature.h"

#include "featurehost.h"
#include "loadfile.h"
#include "localname.h"
#include "recentfiles.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMainWindow>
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

void RecentFeature::build() {
    RecentMenu = new QMenu("Recent files", &m_host.window());
    RecentMenu->setObjectName("RecentMenu");
    m_host.place(RecentMenu->menuAction(), MenuPlace::BeforeExit);
    rebuildRecentMenu();
    m_host.window().setAcceptDrops(true);
    m_host.window().installEventFilter(this);
}

void RecentFeature::languageChanged() {
    RecentMenu->setTitle(m_host.text("RecentMenu", "Recent files"));
}

void RecentFeature::noteRecentFile(const QString& name) {
    if (name.isEmpty())
        return;
    addRecentFile(RecentFiles, absoluteName(name));
    rebuildRecentMenu();
}

void RecentFeature::rebuildRecentMenu() {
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

void RecentFeature::openRecentFile(const QString& name) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(nameBytes(name), ec)) {
        removeRecentFile(RecentFiles, nameBytes(name));
        rebuildRecentMenu();
        m_host.showMessage(m_host.text(
            "RecentGone", "The file %1 is gone; it was removed from the recent files", {name}));
        return;
    }
    m_host.openFile(name);
}

bool RecentFeature::openDroppedFiles(const QList<QUrl>& urls) {
    const QStringList files = localFiles(urls);
    if (files.isEmpty())
        return false;
    // A FIFO or a device would hold the window while it is read: files only, as the open
    // dialog takes them.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(nameBytes(files.first()), ec)) {
        m_host.showMessage(m_host.text("DropNotAFile", "%1 is not a regular file: it is not opened",
                                       {files.first()}));
        return true;
    }
    // Two openEMS dumps dropped together are the E and H of one field.
    if (files.size() == 2 && formatForName(nameBytes(files[0])) == FileFormat::OpenEms &&
        formatForName(nameBytes(files[1])) == FileFormat::OpenEms)
        m_host.openFieldPair(files[0], files[1]);
    else
        m_host.openFile(files.first());
    return true;
}

bool RecentFeature::eventFilter(QObject* watched, QEvent* e) {
    if (watched != &m_host.window())
        return false;
    if (e->type() == QEvent::DragEnter) {
        auto* d = static_cast<QDragEnterEvent*>(e);
        if (d->mimeData()->hasUrls() && !localFiles(d->mimeData()->urls()).isEmpty()) {
            d->acceptProposedAction();
            return true;
        }
    } else if (e->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(e);
        if (d->mimeData()->hasUrls() && openDroppedFiles(d->mimeData()->urls())) {
            d->acceptProposedAction();
            return true;
        }
    }
    return false; // the window's own handling
}
