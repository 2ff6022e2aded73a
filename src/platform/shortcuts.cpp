/*
 * Parses a copy of the written shortcut through sequence(), which text() also uses before
 * formatting it.
 */
#include "platform/shortcuts.h"

namespace Shortcuts {

QKeySequence sequence(const QString &written)
{
    return QKeySequence(QString(written).replace(QLatin1String("Cmd"), QLatin1String("Ctrl")));
}

QString text(const QString &written)
{
    return sequence(written).toString(QKeySequence::NativeText);
}

} // namespace Shortcuts
