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

namespace {

bool isBlank(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

bool isNameStart(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameCharacter(char16_t c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A character that stands for itself in text and attribute values, needing
// neither normalising nor a check beyond this one.
bool isPlain(char16_t c)
{
    return (c >= 0x20 && c < 0xd800) || (c >= 0xe000 && c <= 0xfffd) || c == '\t' || c == '\n';
}

// Reads the plainest documents (elements, attributes in quotes, text and
// comments, nothing to expand or normalise: every icon is one) in one pass,
// several times faster than the XML reader. Anything else, malformed text
// included, gives nothing, and the XML reader reads the document instead,
// with all its rules; so the result is the reader's in every case.
class PlainReader
{
public:
    explicit PlainReader(QStringView text) : m_text(text.utf16()), m_size(text.size()) {}

    bool read(std::vector<std::unique_ptr<SvgNode>> &topLevel)
    {
        std::vector<SvgNode *> open;
        int nodes = 0;
        bool rootSeen = false;
        while (m_at < m_size) {
            const char16_t c = m_text[m_at];
            if (c != '<') {
                const qsizetype start = m_at;
                while (m_at < m_size && m_text[m_at] != '<') {
                    const char16_t t = m_text[m_at];
                    if (!isPlain(t) || t == '&' || (t == '>' && m_at >= 2 && m_text[m_at - 1] == ']' && m_text[m_at - 2] == ']'))
                        return false;
                    ++m_at;
                }
                const QStringView text(m_text + start, m_at - start);
                if (open.empty()) {
                    // Outside the root only blanks may stand.
                    for (const QChar t : text) {
                        if (!isBlank(t.unicode()))
                            return false;
                    }
                    continue;
                }
                auto &siblings = open.back()->children;
                // A new text node counts; text joined to the one before does not.
                if ((siblings.empty() || siblings.back()->kind != SvgNode::Kind::Text) && ++nodes > SvgDocument::kMaxNodes)
                    return false;
                appendText(siblings, text);
                continue;
            }
            if (startsWith(u"<!--")) {
                if (!skipComment())
                    return false;
                continue;
            }
            if (m_at + 1 < m_size && m_text[m_at + 1] == '/') {
                m_at += 2;
                const QStringView name = readName();
                skipBlanks();
                if (open.empty() || name.isEmpty() || name != open.back()->name || !take('>'))
                    return false;
                open.pop_back();
                continue;
            }
            // A start tag; a second root, a declaration or an instruction is
            // the reader's.
            ++m_at;
            if (open.empty() && rootSeen)
                return false;
            const QStringView name = readName();
            if (name.isEmpty() || ++nodes > SvgDocument::kMaxNodes || int(open.size()) >= SvgDocument::kMaxDepth)
                return false;
            auto node = std::make_unique<SvgNode>();
            node->name = name.toString();
            bool empty = false;
            for (;;) {
                const bool blank = skipBlanks();
                if (take('>'))
                    break;
                if (take('/')) {
                    if (!take('>'))
                        return false;
                    empty = true;
                    break;
                }
                const QStringView attribute = readName();
                if (!blank || attribute.isEmpty())
                    return false;
                skipBlanks();
                if (!take('='))
                    return false;
                skipBlanks();
                QStringView value;
                if (!readQuoted(value))
                    return false;
                for (const auto &existing : std::as_const(node->attributes)) {
                    if (existing.first == attribute)
                        return false;
                }
                node->attributes.append({attribute.toString(), value.toString()});
            }
            SvgNode *raw = node.get();
            (open.empty() ? topLevel : open.back()->children).push_back(std::move(node));
            if (open.empty())
                rootSeen = true;
            if (!empty)
                open.push_back(raw);
        }
        return open.empty() && rootSeen;
    }

private:
    bool startsWith(const char16_t *prefix) const
    {
        for (qsizetype i = 0; prefix[i]; ++i) {
            if (m_at + i >= m_size || m_text[m_at + i] != prefix[i])
                return false;
        }
        return true;
    }
    bool take(char16_t c)
    {
        if (m_at < m_size && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool skipBlanks()
    {
        const qsizetype start = m_at;
        while (m_at < m_size && isBlank(m_text[m_at]))
            ++m_at;
        return m_at > start;
    }
    // A name, or nothing when none stands here. A colon may only part two
    // names ("xlink:href"), the second one starting as a name starts; the
    // reader refuses any other.
    QStringView readName()
    {
        const qsizetype start = m_at;
        if (m_at < m_size && isNameStart(m_text[m_at])) {
            ++m_at;
            while (m_at < m_size && isNameCharacter(m_text[m_at]))
                ++m_at;
        }
        const QStringView name(m_text + start, m_at - start);
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        if (colon >= 0
            && (colon == 0 || colon == name.size() - 1 || !isNameStart(name[colon + 1].unicode())
                || name.indexOf(QLatin1Char(':'), colon + 1) >= 0))
            return {};
        return name;
    }
    // A value in quotes with nothing to expand or normalise in it.
    bool readQuoted(QStringView &value)
    {
        if (m_at >= m_size || (m_text[m_at] != '"' && m_text[m_at] != '\''))
            return false;
        const char16_t quote = m_text[m_at++];
        const qsizetype start = m_at;
        while (m_at < m_size && m_text[m_at] != quote) {
            const char16_t c = m_text[m_at];
            if (c < 0x20 || !isPlain(c) || c == '<' || c == '&')
                return false;
            ++m_at;
        }
        if (m_at >= m_size)
            return false;
        value = QStringView(m_text + start, m_at - start);
        ++m_at;
        return true;
    }
    // A comment whose text holds no "--".
    bool skipComment()
    {
        m_at += 4;
        while (m_at + 1 < m_size) {
            const char16_t c = m_text[m_at];
            if (c == '-' && m_text[m_at + 1] == '-')
                return m_at + 2 < m_size && m_text[m_at + 2] == '>' ? (m_at += 3, true) : false;
            if (!isPlain(c))
                return false;
            ++m_at;
        }
        return false;
    }

    const char16_t *m_text;
    qsizetype m_size;
    qsizetype m_at = 0;
};

} // namespace

SvgDocument SvgDocument::parse(const QString &text)
{
    SvgDocument plain;
    if (PlainReader(text).read(plain.m_topLevel))
        return plain;
    return parseWithReader(text);
}

SvgDocument SvgDocument::parseWithReader(const QString &text)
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
