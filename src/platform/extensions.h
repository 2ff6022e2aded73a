#pragma once

#include <QString>

class QAbstractScrollArea;

// Small helpers that several windows share.
namespace Extensions {

// Shows the file selected in the desktop's file manager (the freedesktop
// FileManager1 interface over D-Bus); when no file manager answers, opens the
// containing folder with the system. Returns at once; no shell is involved,
// whatever the file is called.
void ShowOnDisk(const QString &nativePath);

// The list geometry that decides whether a list shows its vertical scroll bar.
struct ListMetrics
{
    bool hasVerticalScrollbar = true;
    bool autoHideScrollbars = true;
    bool hasHeader = false;
    int headerHeight = 0;
    bool hasBorder = false;
    bool hasHorizontalScrollbar = false;
    int scrollPositionX = 0;
    int defaultRowHeight = -1; // -1: the default of 20
    int height = 0;
    int rowCount = 0;
};

// Whether a list with these metrics shows its vertical scroll bar: its rows
// are taller than the height left beside header, border and a scrolled
// horizontal bar.
bool IsVerticalScrollBarVisible(const ListMetrics &list);

// Whether a Qt list or tree currently shows its vertical scroll bar.
bool IsVerticalScrollBarVisible(const QAbstractScrollArea *list);

} // namespace Extensions
