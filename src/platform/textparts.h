#pragma once

#include <QString>
#include <QStringList>

namespace TextParts {

// `text` cut into parts of `length` code units, the last one shorter; a part
// never ends between the two halves of a character (it is one unit shorter
// then).
QStringList wholeCharacters(const QString &text, qsizetype length);

} // namespace TextParts
