/*
 * Stacks the bars downwards with a running y, takes the diff pane and its splitter off the bottom,
 * and gives the pane area what lies between. Viewer, editor and upright splitter are measured from
 * the pane area's corner, the other rectangles from the document's.
 */
#include "document/panelayout.h"

#include <QtMath>

namespace {

QRect box(int left, int top, int width, int height)
{
    return QRect(left, top, qMax(0, width), qMax(0, height));
}

} // namespace

namespace PaneLayout {

Output compute(const Input &input)
{
    Output out;
    const int w = input.width;
    const int h = input.height;

    int y = input.headerTop + input.headerHeight;
    out.headerVisible = input.editable;
    if (!input.editable)
        y = input.headerTop;

    if (input.findVisible) {
        out.find = box(0, y, w, input.findHeight);
        y += input.findHeight;
    }
    if (input.messageHeight > 0) {
        out.message = box(0, y, w, input.messageHeight);
        y += input.messageHeight;
    }

    int bottom = 0;
    // Passed through even while the diff pane is hidden, so its height survives until it shows
    // again.
    out.lastDiffHeight = input.lastDiffHeight;
    if (input.diffWanted && input.view > 0) {
        int diffHeight = input.lastDiffHeight;
        // A height of 600 gives 200, one of 1000 gives 250. Returned as lastDiffHeight, the result
        // is fixed for later calls that pass it back.
        if (diffHeight == -1)
            diffHeight = int(qMax(200.0, h / 4.0));
        out.lastDiffHeight = diffHeight;
        out.diffVisible = true;
        out.diff = box(0, h - diffHeight, w, diffHeight);
        out.splitterVert = box(0, h - diffHeight - input.splitterThickness, w, input.splitterThickness);
        bottom = input.splitterThickness + diffHeight;
    }

    out.paneArea = box(0, y, w, h - y - bottom);
    const int areaHeight = out.paneArea.height();
    switch (input.view) {
    case 0:
        out.viewerVisible = true;
        out.viewer = box(0, 0, w, areaHeight);
        break;
    case 1:
        out.editorVisible = true;
        out.editor = box(0, 0, w, areaHeight);
        break;
    case 2: {
        // With w = 801 and a splitter of 4, split is 399 and the editor gets the remaining 398.
        const int split = input.lastHorzPosition != -1 ? input.lastHorzPosition
                                                       : qCeil((w - input.splitterThickness) / 2.0);
        out.viewerVisible = out.splitterHorzVisible = out.editorVisible = true;
        out.viewer = box(0, 0, split, areaHeight);
        out.splitterHorz = box(split, 0, input.splitterThickness, areaHeight);
        out.editor = box(split + input.splitterThickness, 0, w - split - input.splitterThickness, areaHeight);
        break;
    }
    default:
        break;
    }
    return out;
}

} // namespace PaneLayout
