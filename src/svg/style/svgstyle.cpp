/*
 * Fills the document's rule and id tables and works out element properties from them. Sheet text
 * goes from process_defs or process_style into loadCSS, which writes mClasses; BuildNodeDictionary
 * writes mNodes independently. buildStyleItem reads mClasses as it stands at the call, so sheets
 * have to be loaded before the items that depend on them are built. Precedence comes from the
 * order of writing alone, so reordering the steps changes what is painted.
 */
#include "svg/style/svgstyle.h"

#include "svg/style/svgnumber.h"

namespace KorvantiSVGPevrin {

void ApplyValues(StyleItem &target, const StyleItem &source)
{
    target.apply(source);
}

namespace {

// Splits at semicolons, then at the colon: "Fill: Red;" stores "fill" with "Red", the name in
// lower case and the value as written. The empty piece after a final semicolon has no colon and is
// skipped.
void applyStyleAttribute(StyleItem &item, const QString &value)
{
    for (QStringView declaration : QStringView(value).split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        // Exactly one colon: a second one (a data URI in a value) makes the
        // declaration unreadable, and it is skipped.
        if (colon < 0 || declaration.indexOf(QLatin1Char(':'), colon + 1) >= 0)
            continue;
        // Values are trimmed like names: "fill: none" means none.
        item.insert(declaration.left(colon).trimmed().toString().toLower(),
                    declaration.mid(colon + 1).trimmed().toString());
    }
}

} // namespace

StyleItem buildStyleItem(const SvgNode &element, const DocumentTables &tables)
{
    StyleItem item;
    if (!tables.mClasses.isEmpty()) {
        // The type rule goes in first, so whatever the attributes set can replace it.
        const auto typeRule = tables.mClasses.constFind(element.name.toLower());
        if (typeRule != tables.mClasses.constEnd())
            ApplyValues(item, *typeRule);
    }
    // Position decides between attributes: style="fill:red" followed by fill="blue" gives blue,
    // and the reverse order gives red.
    for (const auto &attribute : element.attributes) {
        const QString &name = attribute.first;
        if (name.compare(QLatin1String("class"), Qt::CaseInsensitive) == 0) {
            // The whole attribute text forms one key: "Big" looks up ".big". Lower case matches
            // the keys that loadCSS stores.
            const auto rule = tables.mClasses.constFind(QLatin1Char('.') + attribute.second.toLower().trimmed());
            if (rule != tables.mClasses.constEnd())
                ApplyValues(item, *rule);
        } else if (name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0) {
            applyStyleAttribute(item, attribute.second);
        } else if (!name.contains(QLatin1Char(':'))) {
            // Names are lowered here, in style declarations and in sheets, so that all three write
            // to the same key.
            item.insert(name.toLower(), attribute.second);
        }
    }
    return item;
}

StyleItem mergedStyleItem(const SvgNode &element, const StyleItem &parent, const DocumentTables &tables)
{
    // Works on a copy, so the parent's item stays unchanged for the element's siblings.
    StyleItem merged = parent;
    ApplyValues(merged, buildStyleItem(element, tables));
    return merged;
}

double LookupDouble(const StyleItem &item, QStringView name, double defaultValue)
{
    // A null pointer means the key is absent. A present "12px" reads as 12, and a present empty
    // text as 0 rather than the default.
    const QString *found = item.find(name);
    return found ? leadingNumber(*found) : defaultValue;
}

QString LookupString(const StyleItem &item, QStringView name, const QString &defaultValue)
{
    const QString *found = item.find(name);
    return found ? *found : defaultValue;
}

// Visits an element before its children, which together with the contains test lets the first
// bearer of an id win. The table holds plain pointers into the tree, so the tree has to outlive
// it, and the recursion goes as deep as the elements nest.
void BuildNodeDictionary(const SvgNode &element, DocumentTables &tables)
{
    const QString id = element.attribute(QLatin1String("id"));
    if (!id.isEmpty()) {
        const QString key = QLatin1Char('#') + id;
        if (!tables.mNodes.contains(key))
            tables.mNodes.insert(key, &element);
    }
    for (const auto &child : element.children) {
        if (child->isElement())
            BuildNodeDictionary(*child, tables);
    }
}

// A scanner with one state for each kind of text being collected. For "a{fill:red}" it collects
// "a" as selector, "fill" as name and "red" as value, and the closing brace stores the rule under
// "a". All state is local, so each call begins afresh.
void loadCSS(QStringView styleSheet, DocumentTables &tables)
{
    enum State { Start, Selector, Name, Value };
    State state = Start;
    QString selector;
    QString name;
    QString value;
    StyleItem rule;
    bool ruleOpen = false;
    bool inBlock = false;

    for (QChar c : styleSheet) {
        if (c.unicode() <= 32)
            continue;
        switch (c.unicode()) {
        case '{':
            rule = StyleItem();
            ruleOpen = true;
            inBlock = true;
            // A closing brace leaves the last name standing; without this, "a{x:1}b{y:2}" would
            // store the second property as "xy".
            name.clear();
            state = Name;
            break;
        case '}':
            // A "}" before any "{" has no rule to store.
            if (!ruleOpen)
                break;
            // The last declaration may lack its semicolon. After one that had it the name is
            // empty, and nothing is stored twice.
            if (!name.isEmpty())
                rule.insert(name.toLower(), value);
            tables.mClasses.insert(selector.trimmed().toLower(), rule);
            inBlock = false;
            state = Start;
            break;
        case ';':
            // Outside a block a ";" ends a statement such as "@charset ...;"
            // or "@import ...;", which is dropped.
            if (!inBlock) {
                // A colon inside the statement may have moved the scan to Value; going back to
                // Start lets the next character begin a new selector.
                selector.clear();
                state = Start;
                break;
            }
            rule.insert(name.toLower(), value);
            // The stored rule is a copy: a declaration after its "}" reaches the
            // table only through the next "}" of this rule.
            name.clear();
            value.clear();
            state = Name;
            break;
        case ':':
            value.clear();
            state = Value;
            break;
        default:
            switch (state) {
            case Start:
                // Assigning, not appending, discards the previous rule's selector.
                selector = c;
                state = Selector;
                break;
            case Selector:
                selector.append(c);
                break;
            case Name:
                name.append(c);
                break;
            case Value:
                value.append(c);
                break;
            }
        }
    }
}

void process_style(const SvgNode &element, DocumentTables &tables)
{
    const QString type = element.attribute(QLatin1String("type"));
    if (!type.isEmpty() && type.compare(QLatin1String("text/css"), Qt::CaseInsensitive) != 0)
        return;
    // A sheet may be split over several pieces of character data (a line break
    // before a CDATA section, a comment between two parts); all of them count.
    QString sheet;
    for (const auto &child : element.children) {
        if (child->kind == SvgNode::Kind::Text)
            sheet.append(child->value);
    }
    // The pieces are joined before the scan because loadCSS keeps nothing between calls: a rule
    // cut in two by a comment would otherwise be lost.
    loadCSS(sheet, tables);
}

// Sheets load in child order, so for the same selector a later sheet replaces the rule of an
// earlier one.
void process_defs(const SvgNode &element, DocumentTables &tables)
{
    for (const auto &child : element.children) {
        if (child->isElement() && child->isNamed(QLatin1String("style")))
            process_style(*child, tables);
    }
}

} // namespace KorvantiSVGPevrin
