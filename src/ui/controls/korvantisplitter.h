#pragma once

#include "ui/controls/splitterlooks.h"
#include "ui/foundation/basecanvas.h"

#include <QImage>
#include <QPointer>

// The suite's splitter bar: a thin canvas the user drags along its one axis
// (left and right when it is narrower than high, else up and down) to share
// room between two panes. It moves only itself, keeps its minimums away from
// both ends of the widget that holds it, and raises Moving after every step;
// the host lays its panes out around the bar's new position there. It paints
// from a buffer in device pixels made by the look that Style chooses.
class KorvantiSplitter : public KorvantiSuite::BaseCanvas
{
    Q_OBJECT

public:
    using Styles = SplitterLooks::Style;

    explicit KorvantiSplitter(QWidget *parent = nullptr);

    int Style() const { return mStyle; }
    // Any value is kept; only the four Styles draw something. Repaints at once
    // and from then on renders the look afresh at every paint.
    void setStyle(int style);

    int MinimumLeftTop() const { return mMinimumLeft; }
    // A value below the bar's thickness at this moment is kept as the
    // thickness. Takes effect at the next drag step.
    void setMinimumLeftTop(int minimum);

    int MinimumRightBottom() const { return mMinimumRight; }
    // A value below the bar's thickness at this moment is kept as twice the
    // thickness. Takes effect at the next drag step.
    void setMinimumRightBottom(int minimum);

    // The host's panes before and after the bar, kept for the host; the bar
    // never reads them.
    QWidget *rctLeft() const { return mRctLeft; }
    void setRctLeft(QWidget *pane) { mRctLeft = pane; }
    QWidget *rctRight() const { return mRctRight; }
    void setRctRight(QWidget *pane) { mRctRight = pane; }

    // True from a press on the bar to its release.
    bool isMouseDown() const { return m_isMouseDown; }

Q_SIGNALS:
    // After every drag step in which the pointer moved; the bar's x (upright)
    // or y (lying) already holds its new place.
    void Moving();
    // Once at the release of a press that raised Moving.
    void Moved();
    // The pointer left the bar (the cursor is already the arrow again).
    void MouseExit();

protected:
    void Paint(QPainter &g, const QRegion &areas) override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void SplitH(int delta);
    void SplitV(int delta);
    void Repaint();

    int mStyle = Styles::Plain;
    int mMinimumLeft = 0;
    int mMinimumRight = 0;
    QPointer<QWidget> mRctLeft;
    QPointer<QWidget> mRctRight;

    QImage picBuffer;
    bool isDirty = false;
    bool m_isMouseDown = false;
    bool HasMoved = false;
    int prevX = 0;
    int prevY = 0;
};
