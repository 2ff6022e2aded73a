#pragma once

#include "ui/controls/linklook.h"
#include "ui/foundation/basecanvas.h"
#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvantianimator.h"

#include <QImage>

#include <optional>

// The suite's clickable link: one line of text, with an optional icon, in the
// system accent colour (or the host's TextColor), lighter while the pointer
// is over it and darker while it is pressed, under the pointing-hand cursor.
// A click (pressed and released over it) raises Pressed. It can pulse a soft
// glow around its text and icon, unless the desktop asks for reduced motion.
//
// Opening goes on to the host as opened(); every setter that changes the look
// repaints.
class KorvantiLink : public KorvantiSuite::BaseCanvas
{
    Q_OBJECT

public:
    using IconPositions = LinkLook::IconPosition;
    // A kind the host may keep on the link; nothing here reads it.
    enum Types : int { Standard = 0, Web = 1 };

    explicit KorvantiLink(QWidget *parent = nullptr);

    // Without an icon: 0 default (centred), 1 left, 2 centre, 3 right.
    int Alignment() const { return mAlignment; }
    void setAlignment(int alignment);

    bool Bold() const { return mBold; }
    void setBold(bool bold);

    // "System" is the system font.
    QString FontName() const { return mFontName; }
    void setFontName(const QString &name);

    // Points; 0 is the default size.
    int FontSize() const { return mFontSize; }
    void setFontSize(int size);

    // Drawn IconSize points square as it is (not tinted); null for none.
    QImage Icon() const { return mIcon; }
    void setIcon(const QImage &icon);

    int IconPosition() const { return mIconPosition; }
    void setIconPosition(int position);

    int IconSize() const { return mIconSize; }
    void setIconSize(int size);

    // Starts or stops the glow pulse; ignored while the desktop asks for
    // reduced motion. No repaint of its own.
    bool IsPulsing() const { return mIsPulsing; }
    void setIsPulsing(bool pulsing);

    bool Italic() const { return mItalic; }
    void setItalic(bool italic);

    qreal Padding() const { return mPadding; }
    void setPadding(qreal padding);

    QString Text() const { return mText; }
    void setText(const QString &text);

    // None: the system accent colour.
    std::optional<ColorGroup> TextColor() const { return mTextColor; }
    void setTextColor(const std::optional<ColorGroup> &colours);

    // Kept for the host; hover and press always tint the link colour.
    std::optional<ColorGroup> TextColorDown() const { return mTextColorDown; }
    void setTextColorDown(const std::optional<ColorGroup> &colours);
    std::optional<ColorGroup> TextColorHover() const { return mTextColorHover; }
    void setTextColorHover(const std::optional<ColorGroup> &colours);

    int Type() const { return mType; }
    void setType(int type);

    bool Underline() const { return mUnderline; }
    void setUnderline(bool underline);

    // Raises Pressed at once, changing nothing.
    void Press();

    // The colour the text is drawn in now, for the state the link is in.
    QColor drawingColour() const;

    // The glow's blur radius now, 0 to 10.
    int pulseAmount() const { return m_pulseAmount; }

Q_SIGNALS:
    void MouseEnter();
    void MouseExit();
    void Pressed();

protected:
    void Paint(QPainter &g, const QRegion &areas) override;

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void pulseProgress(const KorvantiAnimator::OperationRef &op, double percent, double value);
    void pulseComplete(const KorvantiAnimator::OperationRef &op);
    void queuePulse(const QString &name, double from, double to);
    QFont paintFont() const;

    int mAlignment = 0;
    bool mBold = false;
    QString mFontName = QStringLiteral("System");
    int mFontSize = 10;
    QImage mIcon;
    int mIconPosition = IconPositions::Left;
    int mIconSize = 16;
    bool mIsPulsing = false;
    bool mItalic = false;
    qreal mPadding = 5.0;
    QString mText = QStringLiteral("Button");
    std::optional<ColorGroup> mTextColor;
    std::optional<ColorGroup> mTextColorDown;
    std::optional<ColorGroup> mTextColorHover;
    int mType = Types::Standard;
    bool mUnderline = false;

    bool isMouseOver = false;
    bool isMouseDown = false;
    int m_pulseAmount = 0;
    KorvantiAnimator *animator = nullptr;
};
