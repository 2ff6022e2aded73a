/*
 * Opens a non-visual control once, either by a queued call when its parent widget is already
 * visible or by an event filter that waits for the parent's Polish or Show.
 */
#include "ui/foundation/basecontrol.h"

#include <QEvent>
#include <QWidget>

namespace KorvantiSuite {

BaseControl::BaseControl(QObject *parent)
    : QObject(parent)
{
    if (auto *holder = qobject_cast<QWidget *>(parent)) {
        // Queued, because a virtual call from this constructor would not reach a subclass's
        // Opening.
        if (holder->isVisible())
            QMetaObject::invokeMethod(this, &BaseControl::open, Qt::QueuedConnection);
        else
            holder->installEventFilter(this);
    }
}

void BaseControl::Opening()
{
    Q_EMIT opened();
}

bool BaseControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && (event->type() == QEvent::Polish || event->type() == QEvent::Show)) {
        watched->removeEventFilter(this);
        open();
    }
    return QObject::eventFilter(watched, event);
}

void BaseControl::open()
{
    if (m_opened)
        return;
    m_opened = true;
    Opening();
}

} // namespace KorvantiSuite
