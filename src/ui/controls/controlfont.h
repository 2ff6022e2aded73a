#pragma once

#include <QFont>
#include <QString>

// The font a control paints its own text in: the family `name` ("System"
// keeps `base`, the system font), `size` in points (0 keeps base's size), and
// the three styles.
QFont controlFont(const QFont &base, const QString &name, int size, bool bold, bool italic, bool underline);
