#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace KorvantiSVGPevrin {

// One node of a parsed SVG document. Elements keep their attributes in the
// order in which they stand, because the style cascade depends on that order.
// Character data (text and CDATA sections next to each other) is one node named
// "#text"; comments are named "#comment".
struct SvgNode
{
    enum class Kind { Element, Text, Comment, ProcessingInstruction };

    Kind kind = Kind::Element;
    QString name;  // qualified name as written, "#text", "#comment" or the PI target
    QString value; // character data, comment text or PI data
    QList<QPair<QString, QString>> attributes;
    std::vector<std::unique_ptr<SvgNode>> children;

    bool isElement() const { return kind == Kind::Element; }
    // Whether the name equals `other`, ignoring letter case.
    bool isNamed(QLatin1String other) const { return name.compare(other, Qt::CaseInsensitive) == 0; }
    // The value of the attribute with exactly this name, or the empty text.
    QString attribute(QLatin1String attributeName) const;
    bool hasAttribute(QLatin1String attributeName) const;
};

} // namespace KorvantiSVGPevrin
