#pragma once

#include <QString>

class QUrl;

// How the preview treats a link the reader followed, whichever way (a click,
// a middle click, the keyboard, a request for a new window, a navigation):
// what kind it is, and which file a link beside the document names. Pure
// functions of their arguments and the file system; the preview control acts
// on the answers.
namespace PreviewLinks {

enum class Kind {
    Page,     // an address of the preview page's own site: a file beside the document, or a place in the page
    Recent,   // "recent://" plus a saved-info string, as the home document lists them
    External, // a web or mail address: offered to the system after the reader agrees
    Refused,  // anything else (file:, tel:, a scheme nobody expects): nothing happens
};

// The kind of `address`, the address a link resolved to, by its scheme (the
// text before the first ":", letter case ignored).
Kind kindOf(const QString &address);

// Whether `url` may leave the program: an http or https address with a host,
// or a mailto address that attaches no file.
bool leavesProgram(const QUrl &url);

// The longest address the external-link question shows whole.
inline constexpr qsizetype MaximumShownAddress = 300;

// `address` as the external-link question shows it, in lines of 80
// characters: whole up to MaximumShownAddress characters; a longer one (a
// document may hold links of megabytes) keeps its start, which says where it
// leads, and its end, with an ellipsis between them and a line that gives its
// length.
QString shownAddress(const QString &address);

// Walks `linkPath` from `documentFolder`, part by part at "/": empty parts and
// "." stay, a part that is exactly ".." climbs one folder, any other part must
// name an existing child. Returns the path reached (file or folder), or an
// empty string when a part is missing or the walk climbs above the root.
QString walk(const QString &documentFolder, const QString &linkPath);

} // namespace PreviewLinks
