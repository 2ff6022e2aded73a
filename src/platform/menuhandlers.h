#pragma once

#include <QString>
#include <functional>

class QObject;

// The menu handlers, registered by entry name: on the application (owner
// nullptr) or on a control. A chosen entry goes to the handlers from the
// focused widget up through its parents to its window, then to the
// application's; the first one that answers true has handled it.
class MenuHandlers
{
public:
    using Handler = std::function<bool()>;

    // Registers `handler` for the entry `name` on `owner` (nullptr: the
    // application), replacing an earlier one of the same owner and name.
    // A control's handlers go away with the control.
    static void AddMenuHandler(QObject *owner, const QString &name, Handler handler);

    // Runs the handlers for `name` along the focus chain, then the
    // application's. True when one of them handled it.
    static bool dispatch(const QString &name);

    // Whether some handler along the focus chain, or the application's,
    // exists for `name`.
    static bool canHandle(const QString &name);
};
