#pragma once

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class KorvantiTabBar;
class KorvantiTabBarStyle;

// One tab of a KorvantiTabBar. The bar holds its tabs strongly; a tab refers to
// its bar only weakly (mParent), so changing a tab whose bar is gone, or that is
// in no bar, only stores the value. Every setter of a visible property asks the
// bar for a repaint at the next opportunity.
class KorvantiTabBarItem
{
public:
    // How a tab's width is chosen.
    enum class WidthTypes : qint64 {
        Automatic = 0, // as wide as its margins, icon, text and close box need
        Fixed = 1,     // Width points, at least 50
        Percent = 2,   // Width per cent of the bar's width, at least 50
    };

    KorvantiTabBarItem() = default;
    explicit KorvantiTabBarItem(const QIcon &icon);
    KorvantiTabBarItem(const QString &text, const QIcon &icon);
    virtual ~KorvantiTabBarItem() = default;

    QString Text() const { return mText; }
    void setText(const QString &text);

    // Drawn before the text, at the renderer's icon size; the representation
    // for the bar's scale is used.
    QIcon Icon() const { return mIcon; }
    void setIcon(const QIcon &icon);

    bool HasCloseButton() const { return mHasCloseButton; }
    void setHasCloseButton(bool has);

    // Read according to WidthType.
    qint64 Width() const { return mWidth; }
    void setWidth(qint64 width);

    // Any value other than Fixed and Percent counts as Automatic.
    WidthTypes WidthType() const { return mWidthType; }
    void setWidthType(WidthTypes type);

    // A style of the tab's own, used whole in place of the bar's style for this
    // tab; null when the tab has none (no fall-back to the bar's style here).
    std::shared_ptr<KorvantiTabBarStyle> Style() const { return mStyle; }
    void setStyle(std::shared_ptr<KorvantiTabBarStyle> style);

    // Free for the bar's user.
    QVariant Tag;
    // Shown as the bar's tooltip while the pointer is over the tab.
    QString Tooltip;

    // Written by every paint of the bar. bounds: the tab in strip coordinates,
    // none while the tab has no picture. closeBounds: the close box, in the tab
    // picture's coordinates from the renderer and in strip coordinates once the
    // strip is composed; none when no close box is drawn. image: the tab's
    // picture.
    std::optional<QRectF> bounds;
    std::optional<QRectF> closeBounds;
    QImage image;

    // The bar that holds the tab, set by the bar when it takes the tab and
    // cleared when it lets it go.
    QPointer<KorvantiTabBar> mParent;

    // Asks the bar that holds the tab for a repaint at the next opportunity;
    // nothing when there is none.
    virtual void refresh();

private:
    QString mText;
    QIcon mIcon;
    bool mHasCloseButton = false;
    qint64 mWidth = 0;
    WidthTypes mWidthType = WidthTypes::Automatic;
    std::shared_ptr<KorvantiTabBarStyle> mStyle;
};

using TabItem = std::shared_ptr<KorvantiTabBarItem>;
