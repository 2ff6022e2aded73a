#pragma once

#include "ui/foundation/colorgroup.h"
#include "ui/foundation/korvantiuicontrol.h"

#include <QFontMetricsF>
#include <QImage>

#include <optional>

// What decides a styled button's look, apart from the widget: the tile colour
// and where the icon and caption go.
struct ColoredButtonLook
{
    std::optional<ColorGroup> backgroundColor;
    bool isDefault = false;
    bool isCancel = false;
    bool state = false;
    bool mouseDown = false;
    bool enabled = true;

    // The tile colour, each rule replacing the one before: the near-white
    // tint, the default or cancel tint, the background colour, the toggle
    // state, the pressed look. A disabled button shows that colour at half
    // its opacity, so that it recedes instead of standing out.
    QColor tileColor() const;

    // How opaque the icon and caption are drawn: faded while disabled.
    qreal contentOpacity() const;

    struct Layout
    {
        QPointF origin; // top-left of the icon box (or of the caption when there is no icon)
        qreal gap = 0;  // between icon and caption
    };

    // Centres the icon box (16 points when there is an icon) and the caption
    // as one group in a button of `size`; a group wider than the button starts
    // at its left edge.
    static Layout layout(QSizeF size, bool hasIcon, qreal textWidth, qreal lineHeight);

    // The caption as drawn in a button `width` wide: whole when it fits
    // beside the icon within the side margins, else elided at the right.
    static QString caption(const QString &text, const QFontMetricsF &metrics, qreal width, bool hasIcon);

    // A size that shows the whole caption with its margins: at least the
    // dialogs' 80 x 24, and 25 x 25 for an icon alone.
    static QSize sizeHint(bool hasIcon, qreal textWidth);
};

// The styled push button: a translucent rounded tile with an optional icon
// and caption, tinted green for the default and red for the cancel role. It
// raises Pressed() on a click, on Space or Return while it has the keyboard
// focus (a host must allow focus with setFocusPolicy), and on Press(). Default
// and Cancel choose a tint only; they bind no keys.
class ColoredButton : public KorvantiUIControl
{
    Q_OBJECT

public:
    explicit ColoredButton(QWidget *parent = nullptr);
    explicit ColoredButton(const QString &text, QWidget *parent = nullptr);

    std::optional<ColorGroup> BackgroundColor() const { return m_look.backgroundColor; }
    // Repaints, as every setter of the look does: a host that colours the
    // button by a state it learns later (the git status) shows it at once.
    void setBackgroundColor(std::optional<ColorGroup> colour);

    bool Cancel() const { return m_look.isCancel; }
    // Repaints.
    void setCancel(bool cancel);

    bool Default() const { return m_look.isDefault; }
    // Repaints.
    void setDefault(bool isDefault);

    QImage Icon() const { return m_icon; }
    // Drawn at its own size left of the caption; repaints.
    void setIcon(const QImage &icon);

    bool State() const { return m_look.state; }
    // The toggle look; repaints. A press never changes it.
    void setState(bool state);

    QString Text() const { return m_text; }
    void setText(const QString &text);

    std::optional<ColorGroup> TextColor() const { return m_textColor; }
    // The caption colour; empty means near-white. Repaints.
    void setTextColor(std::optional<ColorGroup> colour);

    // Raises Pressed exactly as a click does.
    void Press();

    QSize sizeHint() const override;

Q_SIGNALS:
    void Pressed();

protected:
    void Paint(QPainter &g) override;
    bool PointerDown(QPointF pos) override;
    bool PointerUp(QPointF pos) override;
    void PointerPress(QPointF pos) override;

    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ColoredButtonLook m_look;
    QImage m_icon;
    QString m_text;
    std::optional<ColorGroup> m_textColor;
};
