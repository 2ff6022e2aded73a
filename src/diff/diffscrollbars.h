#pragma once

#include "diff/diffgeometry.h"

#include <QElapsedTimer>
#include <QObject>

class QScrollBar;
class QTimer;
class QWidget;

// The diff pane's two overlay scroll bars. They show while the user scrolls
// and once for new rows, and hide again when scrolling has stopped for a
// moment, or while the progress box stands in for the rows. Their values
// are the pane's scroll offsets in points; where they go and how far they
// reach comes from DiffGeometry.
class DiffScrollBars : public QObject
{
    Q_OBJECT

public:
    // Makes both bars on `pane`, hidden, with nothing to scroll.
    explicit DiffScrollBars(QWidget *pane);

    QScrollBar *vertical() const { return m_vertical; }
    QScrollBar *horizontal() const { return m_horizontal; }

    // Fits the bars to the pane's content: a bar that is needed gets its
    // range, page and place, and shows unless the bars have rested since
    // the last scroll activity; one that is not is hidden at 0. Nothing of
    // this counts as the user scrolling.
    void fit(const DiffGeometry::ScrollRanges &ranges);
    // Fits them as a paint for a host leaves them, which may go anywhere but
    // the screen: the maximum for what overflows, a bar not needed hidden at
    // 0, none shown.
    void fitQuietly(DiffGeometry::Overflow overflow);
    // Hides both while nothing is there to scroll.
    void hide();
    // Shows each bar that has something to scroll, for the next moment.
    void showActivity();
    // New rows show their bars once, even while the bars rest.
    void wake() { m_resting = false; }
    // Keeps the two from overlapping in the pane's corner.
    void layout();

private:
    void watchWhileShown();
    void hideWhenIdle();
    double now() const;

    QWidget *m_pane;
    QScrollBar *m_vertical;
    QScrollBar *m_horizontal;
    QTimer *m_autoHide;
    QElapsedTimer m_clock;
    // No activity yet: the first auto-hide check hides the bars.
    double m_lastActivity = -1e9;
    // Hidden by the auto-hide since the last activity or new rows: a fit
    // leaves them hidden until then.
    bool m_resting = false;
};
