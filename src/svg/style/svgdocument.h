#pragma once

#include "svg/style/svgnode.h"

#include <QString>

#include <memory>
#include <vector>

namespace KorvantiSVGPevrin {

// A parsed SVG text: its top-level elements (well-formed XML has one).
class SvgDocument
{
public:
    // Elements may nest this deep; deeper documents are refused rather than
    // walked, since every painter recurses.
    static constexpr int kMaxDepth = 256;
    // At most this many nodes in one document.
    static constexpr int kMaxNodes = 1000000;

    // Parses the text. Raises SVGException 1 "Malformed XML." for text that is
    // not well-formed XML, and 4 for a document nested deeper than kMaxDepth or
    // holding more than kMaxNodes nodes. Document type declarations are read
    // but nothing outside the text is ever loaded.
    static SvgDocument parse(const QString &text);
    // The same with the XML reader alone, which parse() leaves the plainest
    // documents to a reader of its own for.
    static SvgDocument parseWithReader(const QString &text);

    const std::vector<std::unique_ptr<SvgNode>> &topLevel() const { return m_topLevel; }

    // The first top-level element named "svg" (letter case ignored), or null.
    const SvgNode *firstRoot() const;

private:
    std::vector<std::unique_ptr<SvgNode>> m_topLevel;
};

} // namespace KorvantiSVGPevrin
