/*
 * Overrides parts of a copy of the base font.
 */
#include "ui/controls/controlfont.h"

QFont controlFont(const QFont &base, const QString &name, int size, bool bold, bool italic, bool underline)
{
    QFont font = base;
    if (name.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0 && !name.isEmpty())
        font.setFamily(name);
    if (size > 0)
        font.setPointSize(size);
    // Set even when false, so a bold base comes out regular unless bold is asked for.
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}
