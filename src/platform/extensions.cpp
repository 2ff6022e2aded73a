/*
 * Shows a path in the desktop's file manager and tells whether a list's vertical scroll bar is
 * visible. ShowOnDisk asks the file manager over the session bus and falls back to opening the
 * folder when there is no bus or the call fails. Visibility is worked out from plain metrics or
 * read from a real widget.
 */
#include "platform/extensions.h"

#include <QAbstractScrollArea>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QScrollBar>
#include <QUrl>

namespace Extensions {
namespace {

// A folder opens itself; anything else, a missing path included, opens the folder above it.
void openContainingFolder(const QString &nativePath)
{
    const QFileInfo info(nativePath);
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}

} // namespace

void ShowOnDisk(const QString &nativePath)
{
    if (nativePath.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(nativePath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(nativePath).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that is slow to start must not freeze the
    // window that asked.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // No reply within 5000 ms counts as an error too, and opens the folder.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [nativePath](QDBusPendingCallWatcher *finished) {
        if (finished->isError())
            openContainingFolder(nativePath);
        // The watcher has no parent and is still emitting its signal, so it is deleted later.
        finished->deleteLater();
    });
}

bool IsVerticalScrollBarVisible(const ListMetrics &list)
{
    if (!list.hasVerticalScrollbar)
        return false;
    if (!list.autoHideScrollbars)
        return true;
    int header = 0;
    if (list.hasHeader)
        header = list.headerHeight > 0 ? list.headerHeight : list.defaultRowHeight + 4;
    int available = list.height - header;
    if (list.hasBorder)
        available -= 2;
    if (list.hasHorizontalScrollbar && list.scrollPositionX > 0)
        available -= 16;
    const int rowHeight = list.defaultRowHeight == -1 ? 20 : list.defaultRowHeight;
    // With a height of 200, a header of 24 and a border, 174 remain: 8 rows of 20 fit, 9 need the
    // bar.
    return available < rowHeight * list.rowCount;
}

bool IsVerticalScrollBarVisible(const QAbstractScrollArea *list)
{
    if (!list)
        return false;
    const QScrollBar *bar = list->verticalScrollBar();
    return bar && bar->isVisibleTo(list);
}

} // namespace Extensions
