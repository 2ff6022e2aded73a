#pragma once

#include "svg/style/styleitem.h"
#include "svg/style/svgnode.h"

#include <QHash>
#include <QString>
#include <QStringView>

// Which property values an element is painted with: its style item, built from
// the document's style rules and the element's attributes, merged over its
// parent's. Every property an element sets is inherited by all its
// descendants unless one sets it again; there is no specificity.
namespace KorvantiSVGPevrin {

// The per-document tables: "#" plus an id to the first element bearing that id,
// and selector key (a lower-case element name, or "." plus a class) to rule.
struct DocumentTables
{
    QHash<QString, const SvgNode *> mNodes;
    QHash<QString, StyleItem> mClasses;
};

// The element's own style item, strongest last: its element-type rule, then
// its attributes in the order in which they stand, where "class" contributes
// its class rule, "style" its declarations, and every attribute without a
// colon in its name itself (geometry included; viewBox enters as viewbox).
StyleItem buildStyleItem(const SvgNode &element, const DocumentTables &tables);

// Copies every key of source into target, replacing target's values.
void ApplyValues(StyleItem &target, const StyleItem &source);

// The parent's style item with the element's own copied over it.
StyleItem mergedStyleItem(const SvgNode &element, const StyleItem &parent, const DocumentTables &tables);

// The value under the name read as a number (leading-number reading), or the
// default when the key is absent. A present key always wins, even when empty.
double LookupDouble(const StyleItem &item, QStringView name, double defaultValue);
// The value under the name as stored, or the default when the key is absent.
QString LookupString(const StyleItem &item, QStringView name, const QString &defaultValue = QString());

// Records the element and every descendant element bearing a non-empty id,
// first in document order wins.
void BuildNodeDictionary(const SvgNode &element, DocumentTables &tables);

// Scans a style sheet into the rule table. Characters of code 32 or less are
// dropped everywhere; comments, quotes and priorities are not recognised; a
// later rule for a selector replaces the earlier one whole; statements outside
// a rule block (such as "@charset ...;") are skipped.
void loadCSS(QStringView styleSheet, DocumentTables &tables);

// Loads the style sheet of a style element whose type is empty or "text/css".
void process_style(const SvgNode &element, DocumentTables &tables);
// Loads every style element among the direct children of a defs element.
void process_defs(const SvgNode &element, DocumentTables &tables);

} // namespace KorvantiSVGPevrin
