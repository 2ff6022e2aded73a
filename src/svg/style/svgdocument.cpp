#include "svg/style/svgdocument.h"

#include "svg/style/svgexception.h"

#include <QXmlStreamReader>

namespace KorvantiSVGPevrin {

namespace {

// Appends character data, joining it with a text node just before it.
void appendText(std::vector<std::unique_ptr<SvgNode>> &siblings, QStringView text)
{
    if (!siblings.empty() && siblings.back()->kind == SvgNode::Kind::Text) {
        siblings.back()->value.append(text);
        return;
    }
    auto node = std::make_unique<SvgNode>();
    node->kind = SvgNode::Kind::Text;
    node->name = QStringLiteral("#text");
    node->value = text.toString();
    siblings.push_back(std::move(node));
}

} // namespace

SvgDocument SvgDocument::parse(const QString &text)
{
    SvgDocument document;
    QXmlStreamReader reader(text);
    // Attribute names stay as written ("xlink:href"), and namespace
    // declarations stay among the attributes in their place.
    reader.setNamespaceProcessing(false);

    std::vector<SvgNode *> open;
    int nodes = 0;
    auto siblings = [&]() -> std::vector<std::unique_ptr<SvgNode>> & {
        return open.empty() ? document.m_topLevel : open.back()->children;
    };
    auto count = [&] {
        if (++nodes > kMaxNodes)
            throw SVGException(QStringLiteral("Document too complex: more than %1 nodes.").arg(kMaxNodes), 4);
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            count();
            if (int(open.size()) >= kMaxDepth)
                throw SVGException(QStringLiteral("Document too complex: nested deeper than %1 elements.").arg(kMaxDepth), 4);
            auto node = std::make_unique<SvgNode>();
            node->name = reader.qualifiedName().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            node->attributes.reserve(attributes.size());
            for (const QXmlStreamAttribute &attribute : attributes)
                node->attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
            SvgNode *raw = node.get();
            siblings().push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                if (open.back()->children.empty() || open.back()->children.back()->kind != SvgNode::Kind::Text)
                    count();
                appendText(open.back()->children, reader.text());
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw SVGException(QStringLiteral("Malformed XML."), 1);
    return document;
}

const SvgNode *SvgDocument::firstRoot() const
{
    for (const auto &node : m_topLevel) {
        if (node->isElement() && node->isNamed(QLatin1String("svg")))
            return node.get();
    }
    return nullptr;
}

} // namespace KorvantiSVGPevrin
