#pragma once

#include <QString>
#include <QStringList>

namespace TextParts {

// `text` cut into parts of `length` code units, the last one shorter; a part
// never ends between the two halves of a character (it is one unit shorter
// then).
QStringList wholeCharacters(const QString &text, qsizetype length);
// Where the part of `text` that starts at `start` and is at most `length`
// code units long ends, so that it does not end between the two halves of a
// character.
qsizetype partEnd(const QString &text, qsizetype start, qsizetype length);

} // namespace TextParts
