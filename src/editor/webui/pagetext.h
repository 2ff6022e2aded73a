#pragma once

#include <QString>

// Small text operations for building pages and the scripts sent to them.
namespace PageText {

// `text` with the first occurrence of `placeholder` replaced (unchanged when
// there is none). Later occurrences, and any the replacement brings, stay.
QString replaceFirst(QString text, const QString &placeholder, const QString &replacement);

// `text` with every line ending (CR LF, CR, LF) made `ending`.
QString withLineEndings(const QString &text, const QString &ending);

// `text` escaped to stand between single quotes in a script: backslashes,
// both kinds of quotes, and every line ending as the escapes of CR LF.
QString escape(const QString &text);

} // namespace PageText
