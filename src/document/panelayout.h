#pragma once

#include <QRect>

// Where a document's panes go for one of its three views: 0 the rendered
// preview, 1 the source editor, 2 both side by side with an upright splitter
// between them. Under the toolbar sits the find bar while it is shown, and
// under it a message bar about the document while one shows; in views 1 and
// 2 the diff pane, while wanted, takes the bottom with a lying splitter above
// it. The layout is worked out afresh from the current sizes every time;
// what it remembers is the diff pane's height (worked out once, when the pane
// first shows, then as the user drags it) and the upright splitter's
// position once the user has dragged it.
namespace PaneLayout {

struct Input
{
    int width = 0;  // the document's
    int height = 0;
    int headerTop = 0;
    int headerHeight = 30;
    bool editable = true; // a document that is not editable has no toolbar
    bool findVisible = false;
    int findHeight = 30;
    int messageHeight = 0; // 0: no message bar
    bool diffWanted = false;
    int view = 0;             // 0, 1 or 2
    int lastDiffHeight = -1;  // -1: none yet
    int lastHorzPosition = -1; // -1: not dragged yet
    int splitterThickness = 4;
};

struct Output
{
    bool headerVisible = true;
    QRect find;     // in the document, while the find bar is shown
    QRect message;  // in the document, while a message bar shows
    QRect paneArea; // in the document
    // In the pane area.
    bool viewerVisible = false;
    QRect viewer;
    bool splitterHorzVisible = false;
    QRect splitterHorz;
    bool editorVisible = false;
    QRect editor;
    // In the document.
    bool diffVisible = false;
    QRect diff;
    QRect splitterVert;
    // The diff pane's height to remember.
    int lastDiffHeight = -1;
};

// Sizes come out as computed; a pane that gets no room has a width or height
// of 0, never less.
Output compute(const Input &input);

} // namespace PaneLayout
