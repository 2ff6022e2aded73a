#pragma once

#include <QString>

// How the preview treats a link the reader followed: what kind it is, which
// file a file link names, and which saved file a recent-file link names. Pure
// functions of their arguments and the file system; the preview control acts
// on the answers.
namespace PreviewLinks {

enum class Kind {
    File,     // a file beside (or below, or above) the shown document
    Recent,   // "recent://" plus a saved-info string, as the home document lists them
    External, // anything else: offered to the system after the reader agrees
};

// The kind of `url` by its scheme, the text before the first ":" (letter case
// ignored). A URL without ":" is external.
Kind kindOf(const QString &url);

// The link path as written in the document ("../notes/a%20b.md#top") made a
// plain relative path: fragment and query removed, percent-encoding decoded.
QString linkPathFromWritten(const QString &written);

// The link path of an absolute file URL, relative to `documentFolder` (with
// ".." parts when it lies outside), for links that arrive without their
// written form.
QString linkPathFromUrl(const QString &url, const QString &documentFolder);

// Walks `linkPath` from `documentFolder`, part by part at "/": empty parts and
// "." stay, a part that is exactly ".." climbs one folder, any other part must
// name an existing child. Returns the path reached (file or folder), or an
// empty string when a part is missing or the walk climbs above the root.
QString walk(const QString &documentFolder, const QString &linkPath);

} // namespace PreviewLinks
