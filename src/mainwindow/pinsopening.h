#pragma once

#include "document/openablefile.h"
#include "platform/dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>

class QWidget;

// What opening the pinned files calls for, gathered while a main window
// opens and said once it shows: a message then would stand alone on the
// screen before the window, at every start.
class PinsOpening
{
public:
    // What opening the file at `nativePath` found (a verdict other than Open).
    void add(const OpenableFile::Result &examined, const QString &nativePath);

    // Once `window` shows: the messages over it (as questions the user did
    // not ask for, Dialogs::showUnasked), then the files found missing to
    // `missing`, for whoever keeps the pins to ask about them.
    void tellOnceShown(QWidget *window, const std::function<void(const QStringList &nativePaths)> &missing) const;

private:
    QStringList m_missing;
    QList<Dialogs::Message> m_messages;
};
