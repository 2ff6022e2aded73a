#pragma once

#include <QString>

// Line endings made one kind, the way the framework's ReplaceLineEndings did:
// CR LF, a lone CR and a lone LF each count as one ending, so a text from any
// system splits into the same lines.
namespace LineEndings {

// `text` with every line ending (CR LF, CR, LF) made `ending`.
QString replaced(const QString &text, const QString &ending);

// `text` with every line ending a line feed; a text that already has only
// line feeds comes back as it is, without a copy.
QString withLineFeeds(const QString &text);

} // namespace LineEndings
