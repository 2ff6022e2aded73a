#pragma once

#include <QEvent>

// Whether `event` is the one at which a widget opens: its first polish, which
// Qt sends once before the widget is first shown, and also to the hidden
// children of a window that is shown, so every control opens exactly once.
// `opened` remembers that it has happened.
inline bool isOpeningEvent(const QEvent *event, bool &opened)
{
    if (opened || event->type() != QEvent::Polish)
        return false;
    opened = true;
    return true;
}
