#pragma once

#include "svg/style/svgnode.h"
#include "svg/style/svgstyle.h"

#include <QColor>

#include <QVarLengthArray>

namespace KorvantiSVGPevrin {

// What one document's painters share while it is rendered: the document's id
// and rule tables, and the counters that bound what a hostile document can
// make the renderer do. Every render makes its own, so renders never share
// state and one may run on any thread.
class RenderContext
{
public:
    // Elements the dispatch may visit in one document, use references included.
    static constexpr int kMaxPaintedElements = 100000;
    // Straight and curved segments all paths of one document may add together.
    static constexpr qint64 kMaxPathSegments = 4000000;
    // Elements nested inside each other while painting, use references included.
    static constexpr int kMaxPaintDepth = 300;
    // Pixels that warps may write and that pictures of slanted text runs may
    // hold: in one picture as many as the largest document picture has, in
    // one document sixteen times that.
    static constexpr qint64 kMaxPicturePixels = qint64(1) << 24;
    static constexpr qint64 kMaxWarpedPixels = qint64(1) << 28;
    // Entries of one dash pattern; longer patterns are drawn as solid lines.
    static constexpr int kMaxDashes = 1000;

    DocumentTables tables;

    // Counts one visited element; raises SVGException 4 past the bound.
    void countElement();
    // Counts added path segments; raises SVGException 4 past the bound.
    void countSegments(qint64 count);
    // Counts the pixels of one picture that a warp writes or that a run is
    // drawn into; raises SVGException 4 past either bound.
    void countPixels(qint64 count);

    // The elements being painted right now, outermost first; a use reference
    // to one of them would paint itself without end and is not followed.
    QVarLengthArray<const SvgNode *, 32> painting;
    bool isBeingPainted(const SvgNode *node) const;

private:
    int m_elements = 0;
    qint64 m_segments = 0;
    qint64 m_pixels = 0;
};

} // namespace KorvantiSVGPevrin
