#pragma once

#include "ui/foundation/dropshadow.h"

#include <QRectF>
#include <QWidget>

#include <optional>

// The shaded strip that heads a pane: a band a little greyer than the window
// blue with shadowed border lines along its right and bottom edges, an
// optional bold caption, and an optional grip at its right end by which the
// user drags the strip's own width.
class SectionHeader : public QWidget
{
    Q_OBJECT

public:
    explicit SectionHeader(QWidget *parent = nullptr);

    QString Text() const { return mText; }
    // The caption; empty shows none. Repaints.
    void setText(const QString &text);

    bool HasSplitter() const { return mHasSplitter; }
    // Shows the grip and allows dragging the width. Repaints.
    void setHasSplitter(bool hasSplitter);

    bool HasBottomBorder() const { return mHasBottomBorder; }
    // Draws the two border lines (right edge and bottom edge). Repaints.
    void setHasBottomBorder(bool hasBorder);

    bool HasRightBorder() const { return mHasRightBorder; }
    // Kept for layouts that set it; the right line follows HasBottomBorder. Repaints.
    void setHasRightBorder(bool hasBorder);

    int SplitLeftMinimum() const { return mSplitLeftMinimum; }
    void setSplitLeftMinimum(int minimum) { mSplitLeftMinimum = minimum; }

    int SplitRightMinimum() const { return mSplitRightMinimum; }
    void setSplitRightMinimum(int minimum) { mSplitRightMinimum = minimum; }

    // Changes the width by `delta`, kept between the lower limit (the
    // parent's left plus SplitLeftMinimum, or SplitLeftMinimum in a window or
    // container) and the upper one (the parent's right, or the window's width,
    // less SplitRightMinimum); the upper limit wins when they cross.
    void SplitV(int delta);

    // Where the grip was last painted, in the strip's coordinates.
    std::optional<QRectF> splitterBounds() const { return m_splitterBounds; }

Q_SIGNALS:
    // After every drag step that changed the width's position.
    void Moving();
    // At the release of a drag that moved.
    void Moved();
    // The pointer left the strip (the cursor is already reset).
    void MouseExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool inGrip(QPointF pos) const;

    QString mText = QStringLiteral("Explorer");
    bool mHasSplitter = false;
    bool mHasBottomBorder = true;
    bool mHasRightBorder = true;
    int mSplitLeftMinimum = 50;
    int mSplitRightMinimum = 50;

    bool isMouseDown = false;
    bool isDragging = false;
    bool HasMoved = false;
    int prevX = 0;
    int prevY = 0;
    std::optional<QRectF> m_splitterBounds;
    DropShadow::Cache m_gripShadow;
    DropShadow::Cache m_captionShadow;
};
