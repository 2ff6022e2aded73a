#pragma once

#include <QEvent>

// Whether `event` is the one at which a widget opens: its first polish, which
// Qt sends once before the widget is first shown, and also to the hidden
// children of a window that is shown, so every control opens exactly once.
// `opened` remembers that it has happened. Called after the base class's
// event(), which may have deleted the widget (a deferred delete): `opened` is
// looked at only for the opening event.
inline bool isOpeningEvent(const QEvent *event, bool &opened)
{
    if (event->type() != QEvent::Polish || opened)
        return false;
    opened = true;
    return true;
}
