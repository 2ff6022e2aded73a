#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace KorvantiSVGPevrin {

// One node of a parsed SVG document: an element or character data. Elements
// keep their attributes in the order in which they stand, because the style
// cascade depends on that order. Character data (text and CDATA sections next
// to each other, also when a comment stood between them) is one node named
// "#text". Comments and processing instructions paint nothing and are not
// kept.
struct SvgNode
{
    enum class Kind { Element, Text };

    Kind kind = Kind::Element;
    QString name;  // qualified name as written, or "#text"
    QString value; // character data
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
