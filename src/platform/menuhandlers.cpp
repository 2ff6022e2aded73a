/*
 * Keeps handlers in one static table keyed by owner, then by entry name; dispatch() and
 * canHandle() both walk the list chain() builds afresh on each call, so they ask the same owners
 * in the same order.
 */
#include "platform/menuhandlers.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

namespace {

using Table = QHash<QString, MenuHandlers::Handler>;

QHash<QObject *, Table> &registry()
{
    static QHash<QObject *, Table> handlers;
    return handlers;
}

// The objects to ask, in order: the focused widget and its parents up to its
// window, then the application (nullptr).
QList<QObject *> chain()
{
    QList<QObject *> objects;
    QWidget *widget = QApplication::focusWidget();
    if (!widget)
        widget = QApplication::activeWindow();
    // Stops at the first window: a dialog's parent window is not asked.
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        objects << widget;
    objects << nullptr;
    return objects;
}

} // namespace

void MenuHandlers::AddMenuHandler(QObject *owner, const QString &name, Handler handler)
{
    // Tested before operator[] below creates the owner's table, so an owner with several entries
    // is connected once.
    if (owner && !registry().contains(owner))
        QObject::connect(owner, &QObject::destroyed, [owner]() { registry().remove(owner); });
    registry()[owner].insert(name, std::move(handler));
}

bool MenuHandlers::dispatch(const QString &name)
{
    for (QObject *object : chain()) {
        const auto table = registry().constFind(object);
        if (table == registry().constEnd())
            continue;
        // A copy: the handler may register or unregister handlers.
        const Handler handler = table->value(name);
        // A name missing from the table gives an empty handler, and one answering false passes the
        // entry on.
        if (handler && handler())
            return true;
    }
    return false;
}

// Runs nothing, so dispatch() may still return false after a true here.
bool MenuHandlers::canHandle(const QString &name)
{
    for (QObject *object : chain()) {
        const auto table = registry().constFind(object);
        if (table != registry().constEnd() && table->contains(name))
            return true;
    }
    return false;
}
