#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Where a heading of the preview's heading tree stands in the Markdown
// source, for the editor to go to it.
namespace HeadingSource {

// The offset in `body` (the Markdown the preview rendered, without front
// matter) of the line of `heading`, a node of `tree` named by its id: the ATX
// heading line of the node's level and text (letter case aside) that has as
// many such lines before it as the tree has entries of that level and text
// before the node. Lines in fenced code are no headings. -1 when the tree has
// no node of that id, or the body not as many such lines as the tree has such
// entries (one of them underlined in the source, say).
qsizetype lineOf(const QString &body, const QJsonArray &tree, const QJsonObject &heading);

} // namespace HeadingSource
